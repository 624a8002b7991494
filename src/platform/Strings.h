#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabwell::platform {

// Appends the path separator "/" unless the text already ends with one (the empty text becomes "/"), then
// cuts the result to maxLength characters. Used for every path built from a directory and a file name.
std::string AddPathSeparator(std::string_view text, size_t maxLength = 255);

// Removes leading blanks (character 32 only).
std::string TrimLeftBlanks(std::string_view text);
// Removes leading and trailing blanks (character 32 only).
std::string TrimBlanks(std::string_view text);
// The n-th (1-based) ";"-separated piece of a text; the empty text when there is no such piece.
std::string GetPiece(std::string_view text, int n);
// Turns a to z into capitals and changes no other character.
std::string UpperAscii(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
// Number of characters (not bytes) of a UTF-8 text, and its first n characters.
size_t Utf8Length(std::string_view text);
std::string_view Utf8Left(std::string_view text, size_t characters);
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);
// The length of the well-formed UTF-8 sequence at p (a lead byte of 0x80 or more; at most `available` bytes),
// 0 when there is none: no overlong form, no surrogate, nothing above U+10FFFF.
size_t Utf8SequenceLength(const unsigned char* p, size_t available);
// The code point at pos of a UTF-8 text (pos < size), moving pos past it; a byte that starts no well-formed
// sequence gives U+FFFD and moves pos on by one.
uint32_t NextCodePoint(std::string_view text, size_t& pos);
// Appends the UTF-8 form of one code point.
void AppendUtf8(char32_t cp, std::string& out);

} // namespace tabwell::platform
