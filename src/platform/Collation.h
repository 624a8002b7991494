#pragma once

#include <cstdint>
#include <string_view>

namespace tabwell::platform {

// Byte by byte on unsigned values; when one text is a prefix of the other, the shorter is the smaller.
// The order of the 'ascii' sort drivers. Returns <0, 0 or >0.
int CompareBinary(std::string_view a, std::string_view b);

// The international order of the 'intl' sort drivers, on UTF-8 texts. Three levels, each deciding only
// when the ones before it tie:
//   1. base characters: blanks, punctuation and symbols (by code point) before digits before Latin letters
//      (a to z, accents ignored; ß, æ, œ and ĳ count as ss, ae, oe and ij) before letters of other scripts;
//   2. accents: the plain letter first, then its accented forms in code point order;
//   3. case: lower case before upper case; left out when caseInsensitive is set, so texts that differ only
//      in case are equal.
// At every level a text that runs out first is the smaller. Returns <0, 0 or >0.
int CompareInternational(std::string_view aUtf8, std::string_view bUtf8, bool caseInsensitive);

// The base characters (level 1 above) of the first 16 collation elements of a text, one byte each, the
// first in the highest byte of hi: where the prefixes of two texts differ, CompareInternational orders the
// texts as the prefixes order (hi, then lo, unsigned). Equal prefixes tell nothing.
void InternationalPrefix(std::string_view utf8, uint64_t& hi, uint64_t& lo);

} // namespace tabwell::platform
