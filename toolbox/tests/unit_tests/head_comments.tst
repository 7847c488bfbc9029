// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// Every macro of the toolbox shows its help with head_comments in scilab-cli:
// its first comment line says what it does, and a "Syntax" section follows.

macros = libraryinfo("nlgatelib");
assert_checktrue(size(macros, "*") >= 3);
for k = 1:size(macros, "*")
    name = macros(k);
    lines = console_of("head_comments(""" + name + """)");
    assert_checktrue(size(lines, "*") >= 4);
    // "function [..] = name(..)" and then the comment lines.
    assert_checktrue(strindex(lines(1), name) <> []);
    assert_checkequal([name, string(or(stripblanks(lines) == "Syntax"))], [name, "T"]);
    assert_checkequal([name, string(length(stripblanks(lines(2))) > 10)], [name, "T"]);
end
