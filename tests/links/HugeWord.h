#pragma once
// A word as long as a peer may make one, for the tests of what a received text keeps.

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
