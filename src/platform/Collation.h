#pragma once

#include <string_view>

namespace tabwell::platform {

// Bytewise unsigned comparison; when one text is a prefix of the other, the shorter is the smaller.
int CompareBinary(std::string_view a, std::string_view b);

// The international sort order of the 'intl' table drivers, over UTF-8 texts.
int CompareInternational(std::string_view aUtf8, std::string_view bUtf8, bool caseInsensitive);

} // namespace tabwell::platform
