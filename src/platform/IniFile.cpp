#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/Convert.h"
#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace tabwell::platform {

namespace fs = std::filesystem;

// Where each key of the text is found: the folded section and key name, joined by a NUL, to the line of
// the key that a linear search finds (the first of equal sections, the first of equal keys in it).
struct IniFile::Lookup
{
    std::unordered_map<std::string, size_t> keys;
    std::unordered_set<std::string> sections;
};

struct IniFile::Document
{
    std::vector<std::string> lines;
    bool crlf = true;
    bool bom = false;
    bool unreadable = false; // the file exists but could not be read: it must not be replaced
    // Built at the first read of a held text and dropped by every write.
    mutable std::unique_ptr<Lookup> lookup;
};

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (IsSpace(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Case-insensitive for A to Z and for the Latin-1 letters À to Þ / à to þ (two-byte UTF-8 forms C3 80..9E
// and C3 A0..BE), which covers the names these files hold.
bool NamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x == y)
            continue;
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (i > 0 && static_cast<unsigned char>(a[i - 1]) == 0xC3 && a[i - 1] == b[i - 1]) {
            if (x >= 0xA0 && x <= 0xBE && x != 0xB7)
                x = static_cast<unsigned char>(x - 0x20);
            if (y >= 0xA0 && y <= 0xBE && y != 0xB7)
                y = static_cast<unsigned char>(y - 0x20);
        }
        if (x != y)
            return false;
    }
    return true;
}

// The name as NamesEqual sees it: two names are equal exactly when their folded forms are.
std::string FoldName(std::string_view name)
{
    std::string folded(name);
    for (size_t i = 0; i < folded.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 32);
        else if (i > 0 && static_cast<unsigned char>(name[i - 1]) == 0xC3 && c >= 0xA0 && c <= 0xBE &&
                 c != 0xB7)
            c = static_cast<unsigned char>(c - 0x20);
        folded[i] = static_cast<char>(c);
    }
    return folded;
}

std::string LookupKey(std::string_view section, std::string_view key)
{
    std::string joined = FoldName(section);
    joined.push_back('\0');
    joined += FoldName(key);
    return joined;
}

enum class LineKind
{
    Blank,
    Comment,
    Section,
    Key,
    Other,
};

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name
    std::string_view value; // key lines only, trimmed
};

ParsedLine Parse(std::string_view line)
{
    ParsedLine parsed;
    const std::string_view t = Trim(line);
    if (t.empty()) {
        parsed.kind = LineKind::Blank;
    } else if (t.front() == ';') {
        parsed.kind = LineKind::Comment;
    } else if (t.front() == '[') {
        parsed.kind = LineKind::Section;
        std::string_view inner = t.substr(1);
        const size_t close = inner.find(']');
        if (close != std::string_view::npos)
            inner = inner.substr(0, close);
        parsed.name = Trim(inner);
    } else {
        const size_t eq = t.find('=');
        if (eq == std::string_view::npos) {
            parsed.kind = LineKind::Other;
        } else {
            parsed.kind = LineKind::Key;
            parsed.name = Trim(t.substr(0, eq));
            parsed.value = Trim(t.substr(eq + 1));
        }
    }
    return parsed;
}

// The lines of one section: the header at `header`, its body up to (not including) `end`.
struct SectionRange
{
    size_t header = 0;
    size_t end = 0;
    bool found = false;
};

SectionRange FindSection(const std::vector<std::string>& lines, std::string_view section)
{
    SectionRange range;
    const std::string_view wanted = Trim(section);
    for (size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine p = Parse(lines[i]);
        if (p.kind != LineKind::Section)
            continue;
        if (range.found) {
            range.end = i;
            return range;
        }
        if (NamesEqual(p.name, wanted)) {
            range.found = true;
            range.header = i;
        }
    }
    range.end = lines.size();
    return range;
}

// Index of the key's line within the section, or npos.
size_t FindKey(const std::vector<std::string>& lines, const SectionRange& range, std::string_view key)
{
    const std::string_view wanted = Trim(key);
    for (size_t i = range.header + 1; i < range.end; ++i) {
        const ParsedLine p = Parse(lines[i]);
        if (p.kind == LineKind::Key && NamesEqual(p.name, wanted))
            return i;
    }
    return std::string::npos;
}

std::string Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::string EncodeValue(std::string_view value)
{
    std::string text(value);
    // Line breaks would end the line early and turn the rest of the value into lines of their own.
    for (char& c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    const bool edgeBlank = !text.empty() && (IsSpace(text.front()) || IsSpace(text.back()));
    const bool quoted =
        text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
    if (edgeBlank || quoted)
        return '"' + text + '"';
    return text;
}

bool ParseIniInteger(std::string_view text, int& out)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint64_t value = 0;
        const std::string_view digits = text.substr(2);
        if (digits.size() > 8 || !TryHexToUnsigned(digits, value))
            return false;
        // Eight hex digits are the bit pattern of a 32-bit number, as the old platform read them.
        out = static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(value)));
        return true;
    }
    int64_t value = 0;
    if (!TryTextToInteger(text, value))
        return false;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

IniFile::IniFile(std::string path) : m_path(std::move(path)) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

void IniFile::FailWrite() const
{
    throw IoError(messages::CannotWriteTo(fs::path(m_path).filename().string()), m_path);
}

IniFile::Document IniFile::Load(bool forWriting) const
{
    Document doc;
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        // A missing file is an empty one. A file that exists but cannot be read must not be replaced by a
        // write that would lose everything in it.
        std::error_code ec;
        doc.unreadable = fs::exists(m_path, ec);
        if (forWriting && doc.unreadable)
            FailWrite();
        return doc;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string bytes = buffer.str();
    if (in.bad()) {
        if (forWriting)
            FailWrite();
        Document unread;
        unread.unreadable = true;
        return unread;
    }
    if (bytes.compare(0, kBom.size(), kBom) == 0) {
        doc.bom = true;
        bytes.erase(0, kBom.size());
    }
    if (!IsValidUtf8(bytes))
        bytes = CodePage::Find(1252)->ToUtf8(bytes);

    const size_t firstNewline = bytes.find('\n');
    doc.crlf = firstNewline == std::string::npos || (firstNewline > 0 && bytes[firstNewline - 1] == '\r');

    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        size_t stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        doc.lines.emplace_back(bytes, start, stop - start);
        start = end + 1;
    }
    return doc;
}

void IniFile::Save(const Document& doc) const
{
    std::string text;
    if (doc.bom)
        text += kBom;
    const char* eol = doc.crlf ? "\r\n" : "\n";
    for (const std::string& line : doc.lines) {
        text += line;
        text += eol;
    }
    // The whole text goes into one temporary file beside the file (also when the path is a link: the file
    // it leads to is replaced), which one rename then puts in its place.
    try {
        FileReplacement file(m_path, FileReplacement::Start::Empty);
        file.Append(text.data(), text.size());
        file.Commit();
    } catch (const std::exception&) {
        FailWrite();
    }
}

void IniFile::Hold()
{
    m_held = std::make_unique<Document>(Load(false));
    m_changed = false;
}

void IniFile::Commit()
{
    if (m_held && m_changed) {
        Save(*m_held);
        m_changed = false;
    }
}

const IniFile::Document& IniFile::View(Document& scratch) const
{
    if (m_held)
        return *m_held;
    scratch = Load(false);
    return scratch;
}

IniFile::Document& IniFile::Edit(Document& scratch)
{
    if (m_held) {
        if (m_held->unreadable)
            FailWrite();
        return *m_held;
    }
    scratch = Load(true);
    return scratch;
}

void IniFile::Written(Document& document)
{
    if (m_held) {
        m_held->lookup.reset();
        m_changed = true;
        return;
    }
    Save(document);
}

size_t IniFile::FindValueLine(const Document& doc, std::string_view section, std::string_view key) const
{
    if (!m_held) {
        const SectionRange range = FindSection(doc.lines, section);
        return range.found ? FindKey(doc.lines, range, key) : std::string::npos;
    }
    // A held text is read key after key (an export set asks for four keys per field row), so its keys are
    // listed once and each read is one look-up.
    if (!doc.lookup) {
        auto lookup = std::make_unique<Lookup>();
        std::string current;
        bool counted = false; // the current section is the first of its name
        for (size_t i = 0; i < doc.lines.size(); ++i) {
            const ParsedLine p = Parse(doc.lines[i]);
            if (p.kind == LineKind::Section) {
                current = FoldName(p.name);
                counted = lookup->sections.insert(current).second;
            } else if (p.kind == LineKind::Key && counted) {
                std::string joined = current;
                joined.push_back('\0');
                joined += FoldName(p.name);
                lookup->keys.emplace(std::move(joined), i);
            }
        }
        doc.lookup = std::move(lookup);
    }
    const auto found = doc.lookup->keys.find(LookupKey(Trim(section), Trim(key)));
    return found == doc.lookup->keys.end() ? std::string::npos : found->second;
}

namespace {

// A NUL has no place in the text of an INI file; a value holding one (often a stray byte at a line end)
// would pass as a different path or number, so it is refused by name.
std::string_view CheckedValue(const std::string& file, std::string_view section, std::string_view key,
                              std::string_view value)
{
    if (value.find('\0') != std::string_view::npos)
        throw Error(messages::NulInValue(file, section, key), ErrorCode::Format);
    return value;
}

} // namespace

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const
{
    Document scratch;
    const Document& doc = View(scratch);
    const size_t line = FindValueLine(doc, section, key);
    if (line == std::string::npos)
        return std::string(defaultValue);
    return Unquote(CheckedValue(m_path, section, key, Parse(doc.lines[line]).value));
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    Document scratch;
    const Document& doc = View(scratch);
    const size_t line = FindValueLine(doc, section, key);
    if (line == std::string::npos)
        return defaultValue;
    int value = 0;
    return ParseIniInteger(Unquote(CheckedValue(m_path, section, key, Parse(doc.lines[line]).value)), value)
               ? value
               : defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    Document scratch;
    Document& doc = Edit(scratch);
    const std::string encoded = EncodeValue(value);
    const SectionRange range = FindSection(doc.lines, section);
    if (!range.found) {
        if (!doc.lines.empty() && !Trim(doc.lines.back()).empty())
            doc.lines.emplace_back();
        doc.lines.push_back("[" + std::string(Trim(section)) + "]");
        doc.lines.push_back(std::string(Trim(key)) + "=" + encoded);
        Written(doc);
        return;
    }
    const size_t line = FindKey(doc.lines, range, key);
    if (line != std::string::npos) {
        // Keep the key as the file spells it; only the value changes.
        const std::string name(Parse(doc.lines[line]).name);
        doc.lines[line] = name + "=" + encoded;
    } else {
        // After the last line of the section that holds anything, so the blank lines before the next
        // section stay where they are.
        size_t last = range.header;
        for (size_t i = range.header + 1; i < range.end; ++i) {
            const LineKind kind = Parse(doc.lines[i]).kind;
            if (kind == LineKind::Key || kind == LineKind::Other)
                last = i;
        }
        doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(last + 1),
                         std::string(Trim(key)) + "=" + encoded);
    }
    Written(doc);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value)
{
    WriteString(section, key, IntegerToText(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::EraseSection(std::string_view section)
{
    Document scratch;
    Document& doc = Edit(scratch);
    const SectionRange range = FindSection(doc.lines, section);
    if (!range.found)
        return;
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(range.header),
                    doc.lines.begin() + static_cast<std::ptrdiff_t>(range.end));
    Written(doc);
}

void IniFile::DeleteKey(std::string_view section, std::string_view key)
{
    Document scratch;
    Document& doc = Edit(scratch);
    const SectionRange range = FindSection(doc.lines, section);
    if (!range.found)
        return;
    const size_t line = FindKey(doc.lines, range, key);
    if (line == std::string::npos)
        return;
    doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(line));
    Written(doc);
}

bool IniFile::SectionExists(std::string_view section) const
{
    Document scratch;
    return FindSection(View(scratch).lines, section).found;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const
{
    Document scratch;
    return FindValueLine(View(scratch), section, key) != std::string::npos;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const
{
    Document scratch;
    const Document& doc = View(scratch);
    const SectionRange range = FindSection(doc.lines, section);
    std::vector<std::string> keys;
    if (!range.found)
        return keys;
    for (size_t i = range.header + 1; i < range.end; ++i) {
        const ParsedLine p = Parse(doc.lines[i]);
        if (p.kind == LineKind::Key)
            keys.emplace_back(p.name);
    }
    return keys;
}

std::vector<std::string> IniFile::ReadSections() const
{
    Document scratch;
    const Document& doc = View(scratch);
    std::vector<std::string> sections;
    for (const std::string& line : doc.lines) {
        const ParsedLine p = Parse(line);
        if (p.kind == LineKind::Section)
            sections.emplace_back(p.name);
    }
    return sections;
}

} // namespace tabwell::platform
