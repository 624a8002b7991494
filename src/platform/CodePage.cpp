#include "platform/CodePage.h"

#include "platform/CodePageImpl.h"
#include "platform/Strings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace tabwell::platform {

// The table entries are read as one little-endian word: the length in the low byte, the UTF-8 bytes above.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

// Stores the eight bytes at data whole at p (the room allows the whole word) and returns how many of them,
// from the first, are ASCII: 8 for a word of ASCII only. The caller moves both pointers by that count, so a
// word with a few other bytes still goes in a few steps.
inline size_t CopyAsciiWord(const uint8_t* data, char* p)
{
    uint64_t word;
    std::memcpy(&word, data, sizeof word);
    std::memcpy(p, &word, sizeof word);
    const uint64_t high = word & 0x8080808080808080ull;
    return high == 0 ? 8 : static_cast<size_t>(std::countr_zero(high) / 8);
}

// UTF-8 has no tables: its bytes are checked and copied as they are. Its lead table is an empty one, so that
// PutUtf8 takes it with the multi-byte pages and the single-byte path has no test more.
constexpr detail::DoubleByteLead kNoLeads[256] = {};
constexpr CodePage::Impl kUtf8Impl{nullptr, nullptr, true, kNoLeads, nullptr, 0};

const std::vector<CodePage>& AllPages()
{
    static const std::vector<CodePage> pages = [] {
        std::vector<CodePage> list;
        list.reserve(detail::kCodePageEntryCount + 1);
        for (size_t i = 0; i < detail::kCodePageEntryCount; ++i)
            list.emplace_back(detail::kCodePageEntries[i].number, &detail::kCodePageEntries[i].impl);
        list.emplace_back(CodePage::kUtf8, &kUtf8Impl);
        return list;
    }();
    return pages;
}

// A UTF-8 text copied at p, every byte that starts no well-formed sequence written as U+FFFD, so a broken
// text shows where it is broken and never passes on bytes that are not UTF-8. At most three bytes a byte.
char* PutCheckedUtf8(const uint8_t* data, size_t size, char* p)
{
    size_t i = 0;
    while (i < size) {
        // ASCII goes a word at a time, as on the single-byte pages (the room allows the whole word).
        if (i + 8 <= size) {
            const size_t ascii = CopyAsciiWord(data + i, p);
            p += ascii;
            i += ascii;
            if (ascii == 8)
                continue;
        }
        if (data[i] < 0x80) {
            *p++ = static_cast<char>(data[i++]);
            continue;
        }
        const size_t length = Utf8SequenceLength(data + i, size - i);
        if (length == 0) {
            std::memcpy(p, kReplacementUtf8, 3);
            p += 3;
            ++i;
            continue;
        }
        std::memcpy(p, data + i, length);
        p += length;
        i += length;
    }
    return p;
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

char* CodePage::PutUtf8(const uint8_t* data, size_t size, char* p) const
{
    const Impl& t = *m_impl;
    size_t i = 0;
    if (t.leads == nullptr) {
        // A single-byte page. ASCII (most of any table's text) goes eight bytes at a time: a word is stored
        // whole and the pointer moves past its ASCII bytes only, so a word with a few other bytes still
        // goes in a few steps. Every other byte goes through its entry without a branch: the entry's four
        // bytes are stored and the pointer moves by its length (at most three bytes a byte, plus the spare
        // byte of room).
        while (i < size) {
            if (t.asciiLower && i + 8 <= size) {
                const size_t ascii = CopyAsciiWord(data + i, p);
                p += ascii;
                i += ascii;
                if (ascii == 8)
                    continue;
            }
            uint32_t entry;
            std::memcpy(&entry, t.utf8[data[i]], sizeof entry);
            const uint32_t bytes = entry >> 8;
            std::memcpy(p, &bytes, sizeof bytes);
            p += entry & 0xFF;
            ++i;
        }
        return p;
    }
    if (t.utf8 == nullptr)
        return PutCheckedUtf8(data, size, p);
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
    return p;
}

void CodePage::AppendUtf8(const uint8_t* data, size_t size, std::string& out) const
{
    if (size == 0)
        return;
    // Plain ASCII is copied as it stands, eight bytes tested at a time.
    if (m_impl->asciiLower) {
        size_t i = 0;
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
    // Short texts are decoded in a local buffer, so the caller's string is not filled with zeros it then
    // overwrites.
    char local[1024];
    std::string spill;
    const size_t room = Utf8Room(size);
    char* const base = room <= sizeof local ? local : (spill.resize(room), spill.data());
    out.append(base, static_cast<size_t>(PutUtf8(data, size, base) - base));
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
    if (t.utf8 == nullptr) {
        // UTF-8 to UTF-8: well-formed sequences stay, a broken byte becomes '?' as a missing character does.
        const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
        while (pos < utf8.size()) {
            const size_t length = bytes[pos] < 0x80 ? 1 : Utf8SequenceLength(bytes + pos, utf8.size() - pos);
            if (length == 0) {
                out += '?';
                ++pos;
                continue;
            }
            out.append(utf8.substr(pos, length));
            pos += length;
        }
        return out;
    }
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
