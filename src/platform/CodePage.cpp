#include "platform/CodePage.h"

#include "platform/CodePageImpl.h"

#include <cstring>
#include <vector>

namespace tabwell::platform {

namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

const std::vector<CodePage>& AllPages()
{
    static const std::vector<CodePage> pages = [] {
        std::vector<CodePage> list;
        list.reserve(detail::kCodePageEntryCount);
        for (size_t i = 0; i < detail::kCodePageEntryCount; ++i)
            list.emplace_back(detail::kCodePageEntries[i].number, &detail::kCodePageEntries[i].impl);
        return list;
    }();
    return pages;
}

char* PutCodePoint(char* p, uint32_t cp)
{
    if (cp < 0x80) {
        *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | cp >> 6);
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<char>(0xE0 | cp >> 12);
        *p++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return p;
}

// The next code point of a UTF-8 text; a malformed sequence gives U+FFFD and moves on by one byte.
uint32_t NextCodePoint(std::string_view text, size_t& pos)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    size_t length = 0;
    uint32_t cp = 0;
    uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;
        return 0xFFFD;
    }
    if (pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(pos + k);
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = cp << 6 | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += length;
    return cp;
}

} // namespace

const CodePage* CodePage::Find(int number)
{
    for (const CodePage& page : AllPages()) {
        if (page.Number() == number)
            return &page;
    }
    return nullptr;
}

const CodePage& CodePage::Default()
{
    static const CodePage* page = Find(437);
    return *page;
}

void CodePage::AppendUtf8(const uint8_t* data, size_t size, std::string& out) const
{
    if (size == 0)
        return;
    const Impl& t = *m_impl;
    // Most table texts are plain ASCII: copied as they stand, eight bytes tested at a time.
    size_t i = 0;
    if (t.asciiLower) {
        while (i + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        while (i < size && data[i] < 0x80)
            ++i;
        if (i == size) {
            out.append(reinterpret_cast<const char*>(data), size);
            return;
        }
    }
    // Room for the worst case (three bytes per input byte) in a local buffer for short texts, so the
    // caller's string is not filled with zeros it then overwrites. The ASCII start found above goes first.
    char local[1024];
    std::string spill;
    char* const base = size * 3 <= sizeof local ? local : (spill.resize(size * 3), spill.data());
    std::memcpy(base, data, i);
    char* p = base + i;
    if (t.leads == nullptr) {
        // A single-byte page: every byte through its entry, without a branch. Three bytes are always
        // copied and the pointer moves by the entry's length, which stays within three bytes a byte.
        for (; i < size; ++i) {
            const char* entry = t.utf8[data[i]];
            std::memcpy(p, entry + 1, 3);
            p += static_cast<unsigned char>(entry[0]);
        }
        out.append(base, static_cast<size_t>(p - base));
        return;
    }
    while (i < size) {
        const uint8_t b = data[i];
        if (b < 0x80 && t.asciiLower) {
            *p++ = static_cast<char>(b);
            ++i;
            continue;
        }
        if (t.leads[b].first != 0) {
            const detail::DoubleByteLead& lead = t.leads[b];
            if (i + 1 < size) {
                const uint8_t trail = data[i + 1];
                if (trail >= lead.first && trail <= lead.last) {
                    p = PutCodePoint(p, t.pairs[lead.offset + (trail - lead.first)]);
                    i += 2;
                    continue;
                }
                std::memcpy(p, kReplacementUtf8, 3);
                p += 3;
                // A byte that cannot trail any pair (controls, digits, most punctuation) starts afresh; any
                // other byte is taken as the broken pair's second half.
                i += trail < 0x40 ? 1 : 2;
                continue;
            }
            std::memcpy(p, kReplacementUtf8, 3);
            p += 3;
            ++i;
            continue;
        }
        const char* entry = t.utf8[b];
        std::memcpy(p, entry + 1, 3);
        p += static_cast<unsigned char>(entry[0]);
        ++i;
    }
    out.append(base, static_cast<size_t>(p - base));
}

std::string CodePage::ToUtf8(std::string_view bytes) const
{
    std::string out;
    AppendUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
    return out;
}

std::string CodePage::FromUtf8(std::string_view utf8) const
{
    // Only key texts typed by the user come this way, so a plain search of the tables is quick enough.
    const Impl& t = *m_impl;
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const uint32_t cp = NextCodePoint(utf8, pos);
        if (cp < 0x80 && t.asciiLower) {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        if (cp != 0xFFFD) {
            for (int b = 0; b < 256 && !found; ++b) {
                if (t.points[b] == cp && (t.leads == nullptr || t.leads[b].first == 0)) {
                    out += static_cast<char>(b);
                    found = true;
                }
            }
            for (int b = 0x80; t.leads != nullptr && b < 256 && !found; ++b) {
                const detail::DoubleByteLead& lead = t.leads[b];
                if (lead.first == 0)
                    continue;
                for (int trail = lead.first; trail <= lead.last; ++trail) {
                    if (t.pairs[lead.offset + static_cast<uint32_t>(trail - lead.first)] == cp) {
                        out += static_cast<char>(b);
                        out += static_cast<char>(trail);
                        found = true;
                        break;
                    }
                }
            }
        }
        if (!found)
            out += '?';
    }
    return out;
}

} // namespace tabwell::platform
