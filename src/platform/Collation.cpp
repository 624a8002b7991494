#include "platform/Collation.h"

#include <cstdint>
#include <cstring>

namespace tabwell::platform {

namespace {

// Base letters of U+00C0 to U+017F. A digit marks a letter that counts as two: 1 Æ, 2 ß, 3 æ, 4 Ĳ, 5 ĳ,
// 6 Œ, 7 œ; '*' marks the two signs × and ÷ of that block.
constexpr char kLatinBase[] = "AAAAAA1CEEEEIIIIDNOOOOO*OUUUUYT2aaaaaa3ceeeeiiiidnooooo*ouuuuyty"
                              "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi45JjKkkLlLlLlL"
                              "lLlNnNnNnnNnOoOoOo67RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(sizeof kLatinBase == 0x180 - 0xC0 + 1);

constexpr const char* kExpansions[] = {"", "AE", "ss", "ae", "IJ", "ij", "OE", "oe"};

enum : uint32_t
{
    kClassPunctuation = 0,
    kClassDigit = 1,
    kClassLatin = 2,
    kClassOther = 3,
};

struct Element
{
    uint32_t primary = 0;
    uint32_t secondary = 0;
    uint32_t tertiary = 0;
};

uint32_t Primary(uint32_t cls, uint32_t value)
{
    return cls << 24 | value;
}

// Walks a UTF-8 text as collation elements; a character that counts as two letters gives two.
class Cursor
{
public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    bool Next(Element& element)
    {
        if (m_pending) {
            m_pending = false;
            element = m_second;
            return true;
        }
        if (m_pos >= m_text.size())
            return false;
        const uint32_t cp = NextCodePoint();
        Map(cp, element);
        return true;
    }

private:
    uint32_t NextCodePoint()
    {
        const auto byte = [this](size_t i) { return static_cast<unsigned char>(m_text[i]); };
        const unsigned char lead = byte(m_pos);
        size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead >= 0x80 && lead < 0xC0)
            length = 1;
        if (m_pos + length > m_text.size())
            length = 1;
        uint32_t cp = lead;
        if (length > 1) {
            cp = lead & (0x7F >> length);
            for (size_t k = 1; k < length; ++k) {
                const unsigned char c = byte(m_pos + k);
                if ((c & 0xC0) != 0x80) {
                    // A malformed sequence: its lead byte stands alone, ordered after every character.
                    ++m_pos;
                    return 0x110000u + lead;
                }
                cp = cp << 6 | (c & 0x3F);
            }
        } else if (lead >= 0x80) {
            ++m_pos;
            return 0x110000u + lead;
        }
        m_pos += length;
        return cp;
    }

    static void Letter(char base, uint32_t accent, Element& element)
    {
        const bool upper = base >= 'A' && base <= 'Z';
        const char lower = upper ? static_cast<char>(base - 'A' + 'a') : base;
        element.primary = Primary(kClassLatin, static_cast<uint32_t>(lower - 'a'));
        element.secondary = accent;
        element.tertiary = upper ? 1 : 0;
    }

    void Map(uint32_t cp, Element& element)
    {
        if (cp >= '0' && cp <= '9') {
            element = {Primary(kClassDigit, cp - '0'), 0, 0};
        } else if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) {
            Letter(static_cast<char>(cp), 0, element);
        } else if (cp < 0xC0) {
            element = {Primary(kClassPunctuation, cp), 0, 0};
        } else if (cp < 0x180) {
            const char base = kLatinBase[cp - 0xC0];
            // The accent is that of the small letter, so that Ü and ü carry the same one.
            uint32_t small = cp;
            if ((base >= 'A' && base <= 'Z') || base == '1' || base == '4' || base == '6')
                small = cp == 0x178 ? 0xFF : cp < 0x100 ? cp + 0x20 : cp + 1;
            const uint32_t accent = small - 0xBF;
            if (base == '*') {
                element = {Primary(kClassPunctuation, cp), 0, 0};
            } else if (base >= '1' && base <= '7') {
                const char* pair = kExpansions[base - '0'];
                Letter(pair[0], accent, element);
                Letter(pair[1], accent, m_second);
                m_pending = true;
            } else {
                Letter(base, accent, element);
            }
        } else {
            // Other scripts by code point, with Greek and Cyrillic capitals folded onto their small letters.
            uint32_t lower = cp;
            uint32_t upper = 0;
            if ((cp >= 0x391 && cp <= 0x3AB) || (cp >= 0x410 && cp <= 0x42F)) {
                lower = cp + 0x20;
                upper = 1;
            } else if (cp >= 0x400 && cp <= 0x40F) {
                lower = cp + 0x50;
                upper = 1;
            }
            element = {Primary(kClassOther, lower), 0, upper};
        }
    }

    std::string_view m_text;
    size_t m_pos = 0;
    bool m_pending = false;
    Element m_second;
};

int Sign(int64_t value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// One level of the comparison over the whole of both texts.
template <typename Weight>
int CompareLevel(std::string_view a, std::string_view b, Weight weight)
{
    Cursor ca(a);
    Cursor cb(b);
    Element ea;
    Element eb;
    while (true) {
        const bool moreA = ca.Next(ea);
        const bool moreB = cb.Next(eb);
        if (!moreA || !moreB)
            return moreA ? 1 : moreB ? -1 : 0;
        const uint32_t wa = weight(ea);
        const uint32_t wb = weight(eb);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
}

} // namespace

void InternationalPrefix(std::string_view utf8, uint64_t& hi, uint64_t& lo)
{
    // Base characters as bytes in their order: 0 for a text that ran out, then the punctuation and symbol
    // code points, the digits, the Latin letters; a character of another script ends the prefix with the
    // highest byte, its place decided by the full comparison.
    hi = 0;
    lo = 0;
    Cursor cursor(utf8);
    Element e;
    for (int i = 0; i < 16 && cursor.Next(e); ++i) {
        const uint32_t cls = e.primary >> 24;
        const uint32_t value = e.primary & 0xFFFFFF;
        uint32_t code = 0xFF;
        if (cls == kClassPunctuation)
            code = value < 0xC0 ? 1 + value : value == 0xD7 ? 0xC1 : 0xC2; // × and ÷ come after the rest
        else if (cls == kClassDigit)
            code = 0xC3 + value;
        else if (cls == kClassLatin)
            code = 0xCD + value;
        uint64_t& word = i < 8 ? hi : lo;
        word |= static_cast<uint64_t>(code) << (8 * (7 - i % 8));
        if (code == 0xFF)
            return;
    }
}

int CompareBinary(std::string_view a, std::string_view b)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    if (common > 0) {
        const int result = std::memcmp(a.data(), b.data(), common);
        if (result != 0)
            return result < 0 ? -1 : 1;
    }
    return Sign(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

int CompareInternational(std::string_view aUtf8, std::string_view bUtf8, bool caseInsensitive)
{
    if (int result = CompareLevel(aUtf8, bUtf8, [](const Element& e) { return e.primary; }))
        return result;
    if (int result = CompareLevel(aUtf8, bUtf8, [](const Element& e) { return e.secondary; }))
        return result;
    if (caseInsensitive)
        return 0;
    if (int result = CompareLevel(aUtf8, bUtf8, [](const Element& e) { return e.tertiary; }))
        return result;
    // Texts that still tie differ only in ways no level sees (malformed bytes); bytes settle it.
    return CompareBinary(aUtf8, bUtf8);
}

} // namespace tabwell::platform
