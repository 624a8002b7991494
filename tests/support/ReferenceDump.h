#pragma once

#include <string>

// Text forms of the independent reference dumps of the shared corpus, for the tests that compare with them.
namespace tabwell::test {

// The hex SHA-1 of the bytes, as the dumps give it for blobs ("<blob N bytes sha1=...>").
std::string Sha1Hex(const std::string& data);
// The dumps' escapes: backslash, TAB, LF and CR as \\ \t \n \r, other control bytes as \xHH.
std::string DumpEscape(const std::string& utf8);

} // namespace tabwell::test
