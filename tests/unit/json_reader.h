// A small JSON reader for the gjh_asl_json reference files, which write
// infinite values as the bare words Infinity and -Infinity.
#ifndef NLGATE_TEST_JSON_READER_H
#define NLGATE_TEST_JSON_READER_H

#include <map>
#include <string>
#include <vector>

namespace nlgate_test {

struct Json {
    enum Kind { null, boolean, number, string, array, object } kind = null;
    bool flag = false;
    double value = 0;
    std::string text;
    std::vector<Json> elements;
    std::map<std::string, Json> members;

    // Throw std::runtime_error for a missing member or a wrong kind.
    const Json& operator[](const std::string& key) const;
    double as_number() const;
    bool has(const std::string& key) const { return kind == object && members.count(key) != 0; }
};

Json parse_json(const std::string& text);  // throws std::runtime_error
Json read_json_file(const std::string& path);

}  // namespace nlgate_test

#endif
