/*
 * Supplies the default text output of a table reader. AppendText decodes a field into m_scratch
 * and hands it to AppendValueText, which formats by the value's type; PutText collects that text
 * in m_textScratch and copies it to the caller's buffer. Both scratch members are overwritten from
 * call to call, so one reader cannot serve two threads at once.
 */
#include "data/TableSource.h"

#include "platform/Strings.h"

#include <algorithm>
#include <cstring>

namespace tabwell::data {

namespace {
constexpr size_t kMaxTextCharacters = 255;

// Cuts what was appended since `start` to the 255 characters of a text value, at a character boundary.
void CapAppended(std::string& out, size_t start)
{
    // Only the part after start is measured, as out may already hold other fields. Up to 255 bytes
    // cannot be more than 255 characters, so short texts skip the UTF-8 count; 300 two-byte
    // characters are cut from 600 bytes to 510.
    std::string_view appended(out.data() + start, out.size() - start);
    if (appended.size() <= kMaxTextCharacters)
        return;
    auto kept = platform::Utf8Left(appended, kMaxTextCharacters);
    out.resize(start + kept.size());
}
} // namespace

void TableSource::AppendText(const uint8_t* record, int field, const platform::FormatSettings& fs,
                             std::string& out)
{
    Read(record, field, m_scratch);
    AppendValueText(m_scratch, Fields()[static_cast<size_t>(field)].kind, fs, out);
}

char* TableSource::PutText(const uint8_t* record, int field, const platform::FormatSettings& fs, char* p)
{
    m_textScratch.clear();
    AppendText(record, field, fs, m_textScratch);
    return PutCopy(m_textScratch, p);
}

// Only for readers that override PutText: the default PutText calls AppendText, and an AppendText
// built on this would then recurse without end.
void TableSource::AppendPutText(const uint8_t* record, int field, const platform::FormatSettings& fs,
                                std::string& out)
{
    char buffer[kTextRoom];
    out.append(buffer, static_cast<size_t>(PutText(record, field, fs, buffer) - buffer));
}

bool TableSource::IsNull(const uint8_t* record, int field)
{
    // Decodes the whole field, so a blob or memo may read its file and raise here too.
    Read(record, field, m_scratch);
    return m_scratch.IsNull();
}

void AppendValueText(const Value& value, FieldKind kind, const platform::FormatSettings& fs, std::string& out)
{
    (void)kind;
    size_t start = out.size();
    switch (value.type) {
    case ValueType::Null:
        return;
    case ValueType::Integer:
        platform::AppendInteger(value.integer, out);
        return;
    case ValueType::Float:
        platform::AppendFloat(value.real, fs, out);
        return;
    case ValueType::Boolean:
        platform::AppendBoolean(value.integer != 0, out);
        // Booleans are held in the integer member; any nonzero value is true.
        return;
    case ValueType::Date:
        platform::AppendDate(value.dateTime.day, fs, out);
        return;
    case ValueType::Time:
        platform::AppendTime(value.dateTime.ms, fs, out);
        return;
    case ValueType::DateTime:
        platform::AppendDateTime(value.dateTime, fs, out);
        return;
    case ValueType::String:
        out.append(value.text);
        CapAppended(out, start);
        return;
    case ValueType::Bytes:
        // Raw bytes as characters, as the old engine handed them over: each byte is one Latin-1 character.
        for (size_t i = 0; i < value.text.size() && i < kMaxTextCharacters; ++i) {
            auto c = static_cast<unsigned char>(value.text[i]);
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else {
                // Two UTF-8 bytes for 0x80 to 0xFF: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
                // 0xA9. The loop counts source bytes, so the limit holds in characters.
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return;
    }
}

} // namespace tabwell::data
