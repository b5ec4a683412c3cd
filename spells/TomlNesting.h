#pragma once
// How deep a TOML text's tables and arrays nest, measured before toml++
// parses it: toml++ builds and frees its tree by recursion, and a key of
// forty thousand dotted parts in 80 KB would overflow the stack. Comments
// and strings are skipped; anything else that is not TOML is left for the
// parser to report. One pass, no recursion.
#include <cstdint>
#include <string_view>

struct TTomlNesting {
    // At most: a table header's parts count two levels each (any of them
    // may be an array of tables), a key's dotted parts one each, and every
    // array and inline table of a value one.
    std::int64_t Depth = 0;
    // Where it first goes past MaxNesting, as the parser counts lines and
    // columns (from 1, in characters).
    int Line = 0, Column = 0;
};

TTomlNesting TomlNesting(std::string_view Text);
