#pragma once
// A word as long as a peer or a file may make one, for the tests and benchmarks of what a slide keeps and draws.

#include <string>

// One word of at least this many bytes, of Hungarian letters (some of two bytes).
inline std::string HugeWord(size_t bytes)
{
    std::string word;
    word.reserve(bytes + 16);
    while (word.size() < bytes)
        word += "Győzelmet";
    return word;
}
