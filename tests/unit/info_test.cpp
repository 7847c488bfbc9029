// The model queries: their check orders differ (ampl_get_size looks at the
// handle first, the other two count arguments first), then the counts, the
// variable kinds and the complementarity pairs of real models.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace nlgate_test {
namespace {

// What is passed in. A number has the wrong type for a handle, whereas freed and null have the
// right type but belong to no loaded model.
enum class Input { none, handle, number, handle_and_number, two_numbers, freed, null };
// Which check is expected to stop the call: the argument counts, the type of the argument, its
// presence, or the lookup among live models.
enum class Expect { usage, pointer_error, address_error, not_live };

struct CheckCase {
    const char* function;
    Input input;
    int lhs;
    Expect expect;
};

// Any name other than the first two gets the ampl_get_compl text, so a new query needs its own
// line here.
std::string usage_of(const std::string& function) {
    if (function == "ampl_get_size") return "ampl_get_size usage: info = ampl_get_size(asl)\n";
    if (function == "ampl_get_type") return "ampl_get_type usage: var_type = ampl_get_type(asl)\n";
    return "ampl_get_compl usage: cvar = ampl_get_compl(asl)\n";
}

using InfoTest = GatewayTest;

// Rows with two mistakes reveal the order, because a call reports only the first check that fails.
// A number with 2 outputs asked for gives a pointer error from ampl_get_size but the usage text
// from ampl_get_type.
TEST_F(InfoTest, EachQueryChecksInItsOwnOrder) {
    const std::vector<CheckCase> cases = {
        // ampl_get_size: the handle lookup, then the counts.
        {"ampl_get_size", Input::none, 1, Expect::address_error},
        {"ampl_get_size", Input::number, 2, Expect::pointer_error},
        {"ampl_get_size", Input::freed, 2, Expect::not_live},
        {"ampl_get_size", Input::null, 1, Expect::not_live},
        {"ampl_get_size", Input::handle, 2, Expect::usage},
        {"ampl_get_size", Input::handle_and_number, 1, Expect::usage},
        {"ampl_get_size", Input::number, 1, Expect::pointer_error},
        // ampl_get_type and ampl_get_compl: the counts before anything else.
        {"ampl_get_type", Input::none, 1, Expect::usage},
        {"ampl_get_type", Input::two_numbers, 1, Expect::usage},
        {"ampl_get_type", Input::number, 2, Expect::usage},
        {"ampl_get_type", Input::freed, 2, Expect::usage},
        {"ampl_get_type", Input::handle, 2, Expect::usage},
        {"ampl_get_type", Input::handle_and_number, 1, Expect::usage},
        {"ampl_get_type", Input::number, 1, Expect::pointer_error},
        {"ampl_get_type", Input::freed, 1, Expect::not_live},
        {"ampl_get_type", Input::null, 1, Expect::not_live},
        {"ampl_get_compl", Input::none, 1, Expect::usage},
        {"ampl_get_compl", Input::two_numbers, 1, Expect::usage},
        {"ampl_get_compl", Input::number, 2, Expect::usage},
        {"ampl_get_compl", Input::freed, 2, Expect::usage},
        {"ampl_get_compl", Input::handle, 2, Expect::usage},
        {"ampl_get_compl", Input::handle_and_number, 1, Expect::usage},
        {"ampl_get_compl", Input::number, 1, Expect::pointer_error},
        {"ampl_get_compl", Input::freed, 1, Expect::not_live},
        {"ampl_get_compl", Input::null, 1, Expect::not_live},
    };
    // Loaded before the model that is thrown away, and kept for the whole test. In the reverse
    // order this one could be placed at the freed address, and the stale handle would then be a
    // live one.
    LoadedModel model(public_model("hs6"));
    ASSERT_TRUE(model.ok());
    void* freed = nullptr;
    {
        LoadedModel gone(public_model("hs6"));
        // Only the address is kept. The model is released at the end of this block, and no other
        // is loaded before the cases run.
        freed = gone.handle();
    }
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.function << " input " << static_cast<int>(c.input)
                                          << " lhs " << c.lhs);
        std::vector<Value> in;
        switch (c.input) {
        case Input::none: break;
        case Input::handle: in = {model.pointer()}; break;
        case Input::number: in = {Value::scalar(1)}; break;
        case Input::handle_and_number: in = {model.pointer(), Value::scalar(1)}; break;
        case Input::two_numbers: in = {Value::scalar(1), Value::scalar(2)}; break;
        case Input::freed: in = {Value::pointer(freed)}; break;
        // A null pointer passes the type check, so it is refused at the lookup with the same text
        // as a freed handle.
        case Input::null: in = {Value::pointer(nullptr)}; break;
        }
        const std::string f = c.function;
        // The gateway's own messages go out through sciprint with code 0, so these cases only fill
        // in the text. Failures of the host functions replace the whole entry, as they are printed
        // by printError.
        ConsoleEntry expected{Report::sciprint, 0, ""};
        switch (c.expect) {
        case Expect::usage: expected.text = usage_of(f); break;
        case Expect::not_live:
            expected.text = f + ": the handle is not a live model: freed, or not made by ampl_init\n";
            break;
        case Expect::pointer_error:
            expected = {Report::print_error, 0,
                        "API Error:\n\tin getPointer: Invalid argument type, pointer expected\n"};
            break;
        case Expect::address_error:
            expected = {Report::print_error, 0,
                        "API Error:\n\tin " + f +
                            ": bad call to getVarAddressFromPosition! (1rst argument).\n"};
            break;
        }
        const CallResult r = host().call(f, in, c.lhs);
        // The whole console is compared, so a call that carried on after its first failed check
        // and reported a second one would fail here.
        EXPECT_EQ(r.console, std::vector<ConsoleEntry>{expected});
        EXPECT_FALSE(r.named_outputs());
        EXPECT_EQ(r.allocations, 0);
        // For these two the usage text must come before the host is asked for anything.
        // ampl_get_size is left out because it has already looked up its handle by then.
        if (c.expect == Expect::usage && f != "ampl_get_size") {
            EXPECT_EQ(r.host_calls, 0);
        }
    }
}

class SizeTest : public GatewayTest, public ::testing::WithParamInterface<std::string> {};

// The expected numbers come from a reference file beside the model and are looked up by label, not
// by position. A label absent from that file makes at() throw, which fails the test.
TEST_P(SizeTest, ListsTheCountsUnderTheirLabels) {
    const std::string name = model_path(GetParam());
    const Reference ref = load_reference(name + ".gjh.json");
    LoadedModel model(name);
    ASSERT_TRUE(model.ok());
    const CallResult r = host().call("ampl_get_size", {model.pointer()});
    ASSERT_EQ(r.outputs.size(), 1u) << r.text();
    // The handle takes position 1, so the list is made at position 2.
    EXPECT_EQ(r.lhsvar, std::vector<int>{2});
    const Value& info = r.outputs[0];
    ASSERT_EQ(info.type, kMList);
    // One header and 21 counts.
    ASSERT_EQ(info.items.size(), 22u);
    // The header starts with the name of the list type, followed by the labels. This shifts
    // everything by one: label i sits in column i + 1 and its count in item i + 1, both counted
    // from 0.
    std::vector<std::string> header = {"plist"};
    header.insert(header.end(), count_labels().begin(), count_labels().end());
    EXPECT_EQ(info.items[0], Value::string_matrix(1, 22, header));
    for (std::size_t i = 0; i < count_labels().size(); ++i)
        EXPECT_EQ(info.items[i + 1], Value::scalar(ref.counts.at(count_labels()[i])))
            << count_labels()[i];
}

INSTANTIATE_TEST_SUITE_P(Models, SizeTest, ::testing::ValuesIn(reference_models()), key_name);

TEST_F(InfoTest, UnknownEqualityCountIsMinusOne) {
    // hs6 with the header's equality count left out.
    std::string text = read_file(public_model("hs6") + ".nl");
    // Must match the line in the model file character for character, including the tab.
    const std::string counts = " 2 1 1 0 1\t# vars, constraints, objectives, ranges, eqns";
    // Without this stop, a changed model file would make replace throw on a position that was not
    // found.
    ASSERT_NE(text.find(counts), std::string::npos);
    // The fifth number goes, and with it the rest of the line, so that the header holds four
    // counts.
    text.replace(text.find(counts), counts.size(), " 2 1 1 0");
    LoadedModel model(write_scratch_file("no_eqn.nl", text));
    ASSERT_TRUE(model.ok());
    const CallResult r = host().call("ampl_get_size", {model.pointer()});
    ASSERT_EQ(r.outputs.size(), 1u);
    // Column 4 of the header and item 4 belong together, so checking the label first shows that
    // the -1 is read from the right count.
    EXPECT_EQ(r.outputs[0].items[0].strings[4], "n_eqn");
    EXPECT_EQ(r.outputs[0].items[4], Value::scalar(-1));
}

// The answer is one string with a letter for each variable. The models are chosen so that each of
// the letters n, o, b and i occurs.
TEST_F(InfoTest, TypeGivesOneLetterPerVariableInAslOrder) {
    struct Case {
        const char* model;
        const char* letters;
    };
    // The larger of nlvc and nlvo sets how many variables lead with "n". In the first case that is
    // 3, then 8 - 3 - 1 - 2 = 2 are "o", followed by 1 "b" and 2 "i". The second has 3 from nlvo,
    // which leaves one "o" out of 4.
    const Case cases[] = {
        // nlvc = 3, nlvo = 2, nbv = 1, niv = 2 of 8; x1, x2 are integers
        // that appear nonlinearly, hence "n".
        {"fixtures/varkinds", "nnnoobii"},
        {"fixtures/nlorder", "nnno"},  // nlvo = 3 > nlvc = 2
        {"fixtures/jac3x2", "nnn"},    // every variable nonlinear
        {"fixtures/compl", "nnoo"},
        {"fixtures/linear", "ooo"},
        {"hs100", "nnnnnnno"},
        {"hs6", "no"},
        {"nvs01", "nnn"},  // nonlinear integers again
        {"diet", "oooooooo"},
        {"noobj", "o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Loaded inside the loop, so each model is released before the next one is read.
        LoadedModel model(model_path(c.model));
        ASSERT_TRUE(model.ok());
        const CallResult r = host().call("ampl_get_type", {model.pointer()});
        ASSERT_EQ(r.outputs.size(), 1u) << r.text();
        EXPECT_EQ(r.outputs[0], Value::string(c.letters));
        EXPECT_EQ(r.lhsvar, std::vector<int>{2});
    }
}

// The answer has two shapes. A model with pairs gives a column with one entry per constraint,
// where 0 marks a constraint without a variable; a model without them gives the single number -1
// instead of a column of zeros.
TEST_F(InfoTest, ComplGivesTheComplementedVariableOfEachConstraint) {
    struct Case {
        const char* model;
        Value pairs;
    };
    // In the first case the first constraint has no variable and the next two have 3 and 4. In the
    // second the pair comes first, so the zero is tested at either end.
    const std::vector<Case> cases = {
        {"fixtures/compl", Value::column({0, 3, 4})},  // c1 with x3, c2 with x4
        {"mpec_unknown", Value::column({3, 0})},
        {"hs100", Value::scalar(-1)},
        {"fixtures/noconstraints", Value::scalar(-1)},  // no constraints at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        LoadedModel model(model_path(c.model));
        ASSERT_TRUE(model.ok());
        const CallResult r = host().call("ampl_get_compl", {model.pointer()});
        ASSERT_EQ(r.outputs.size(), 1u) << r.text();
        // The comparison covers the shape as well as the numbers, so it also tells the two kinds
        // of answer apart.
        EXPECT_EQ(r.outputs[0], c.pairs);
    }
}

}  // namespace
}  // namespace nlgate_test
