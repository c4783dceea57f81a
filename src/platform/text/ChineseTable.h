#pragma once
// Character tables generated at build time from OpenCC's single-character dictionaries.

#include <cstddef>

namespace platform {

struct CharPair {
    char32_t from;
    char32_t to;
};

extern const CharPair kTraditionalToSimplified[];
extern const std::size_t kTraditionalToSimplifiedSize;
extern const CharPair kSimplifiedToTraditional[];
extern const std::size_t kSimplifiedToTraditionalSize;

} // namespace platform
