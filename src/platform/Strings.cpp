/*
 * Text helpers for paths, ";"-separated lists, ASCII case and UTF-8. The ones that look for
 * blanks, slashes, semicolons or letters compare single bytes, which works inside UTF-8 because
 * the bytes of a multi-byte character are all 0x80 or more. Utf8SequenceLength holds the rules for
 * a well-formed sequence: IsValidUtf8 gives up at its first refusal, while NextCodePoint turns a
 * refusal into U+FFFD and goes on. Utf8Length and Utf8Left count lead bytes and check nothing.
 */
#include "platform/Strings.h"

namespace tabwell::platform {

std::string AddPathSeparator(std::string_view text, size_t maxLength)
{
    std::string result(text);
    if (result.empty() || result.back() != '/')
        result += '/';
    // A text has no more characters than bytes, so only one with more bytes than maxLength can
    // need the cut. The cut may take the new separator off again: with maxLength 3, "abc" becomes
    // "abc/" and then "abc".
    if (result.size() > maxLength)
        result = std::string(Utf8Left(result, maxLength));
    return result;
}

std::string TrimLeftBlanks(std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    return std::string(text.substr(start));
}

std::string TrimBlanks(std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    size_t end = text.size();
    // Stopping at start keeps a text of blanks only from being walked twice and gives the empty
    // text.
    while (end > start && text[end - 1] == ' ')
        --end;
    return std::string(text.substr(start, end - start));
}

std::string GetPiece(std::string_view text, int n)
{
    if (n < 1)
        return {};
    size_t start = 0;
    // Piece 3 of "a;b;c" passes the semicolons at 1 and 3 and starts at 4.
    for (int piece = 1; piece < n; ++piece) {
        size_t semicolon = text.find(';', start);
        if (semicolon == std::string_view::npos)
            return {};
        start = semicolon + 1;
    }
    size_t end = text.find(';', start);
    if (end == std::string_view::npos)
        end = text.size();
    return std::string(text.substr(start, end - start));
}

std::string UpperAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

size_t Utf8Length(std::string_view text)
{
    size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

std::string_view Utf8Left(std::string_view text, size_t characters)
{
    // A character starts at every byte that is not a continuation byte, the same count as Utf8Length.
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut falls just before the next character's first byte, so no sequence is split.
            // The result is a view into the caller's text and must not outlive it.
            if (count == characters)
                return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

size_t Utf8SequenceLength(const unsigned char* p, size_t available)
{
    const unsigned char lead = p[0];
    size_t length = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 lie beyond U+10FFFF;
    // they end in the last branch together with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
        // be a surrogate.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is refused before
    // p[1] is read.
    if (available < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

uint32_t NextCodePoint(std::string_view text, size_t& pos)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    if (p[0] < 0x80) {
        ++pos;
        return p[0];
    }
    const size_t length = Utf8SequenceLength(p, text.size() - pos);
    if (length == 0) {
        ++pos;
        return 0xFFFD;
    }
    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82
    // AC gives 0x2, then 0x82, then 0x20AC.
    uint32_t cp = p[0] & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
        cp = cp << 6 | (p[k] & 0x3F);
    pos += length;
    return cp;
}

void AppendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsValidUtf8(std::string_view text)
{
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    while (i < text.size()) {
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(data + i, text.size() - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

} // namespace tabwell::platform
