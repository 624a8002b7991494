#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabwell::platform {

// An INI profile file, read and written key by key the way the Windows profile functions do it: every call
// reads the file afresh, and every write replaces the whole file at once (a temporary file beside it,
// flushed to disk, then renamed over it), so a failed write never leaves half a file.
//
// A file that is held (Hold) is read once and kept in memory: every read and write then works on that text,
// each with the result it has on the file, and the file itself is replaced once, by Commit. Several writes
// that belong together so reach the disk whole or not at all, and a long series of reads costs one reading
// of the file.
//
// - Section and key names are looked up without regard to case; the first of several equal ones counts.
// - Values are read trimmed of blanks and tabs, and one pair of surrounding quotation marks (" or ') is
//   removed. A value that starts or ends with a blank or tab, or that is itself quoted, is therefore
//   written in double quotation marks, so that it reads back as it was written.
// - Text values are stored and read whole, whatever their length (a path of any length comes back as it
//   was written).
// - Writing a key that exists replaces its line in place; a new key goes after the last line of its
//   section, a new section at the end of the file. All other lines (comments, blank lines, other sections)
//   are kept. The file is created by the first write.
// - The file is UTF-8; one that is not valid UTF-8 is read as Windows-1252 (and written back as UTF-8).
//   Lines end in CR LF or LF; a write keeps the line ends the file had (CR LF for a new file).
// - A missing or unreadable file reads as empty, so every read gives its default.
class IniFile
{
public:
    explicit IniFile(std::string path);
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::string& Path() const { return m_path; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // A value that starts with "0x" in either case is hexadecimal from its third character on, otherwise
    // decimal; a value that is no valid 32-bit number, or a missing key, gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // Read as an integer; any value other than 0 is true.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Each raises IoError ("Kann nicht nach %s schreiben") when the file cannot be written; on a held file
    // only when the file exists and could not be read, since the file itself is written by Commit.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int64_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value); // "1" / "0"
    // Removes the section header and every line up to the next section. Nothing happens when it is missing.
    void EraseSection(std::string_view section);
    // Removes one key line. Nothing happens when it is missing.
    void DeleteKey(std::string_view section, std::string_view key);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The key names of a section in file order, as spelt in the file.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // The section names of the file in file order.
    std::vector<std::string> ReadSections() const;

    // Reads the file into memory; the reads and writes that follow work on that text. A missing or
    // unreadable file is held as an empty one, but a write to a held file that exists and could not be read
    // raises, as it does unheld, so nothing in it is lost.
    void Hold();
    bool Held() const { return m_held != nullptr; }
    // Puts the held text in the file's place with one replacement, when a write changed it since Hold or
    // the last Commit. Raises IoError ("Kann nicht nach %s schreiben") when the file cannot be written; the
    // file is then as it was. A held file that is destroyed without Commit leaves the file alone.
    void Commit();

private:
    struct Document;
    struct Lookup;
    Document Load(bool forWriting) const;
    void Save(const Document& document) const;
    [[noreturn]] void FailWrite() const;
    // The held text, or the file read afresh into `scratch`.
    const Document& View(Document& scratch) const;
    // The text a write changes: the held one (raising when the file could not be read), or the file read
    // afresh into `scratch`.
    Document& Edit(Document& scratch);
    // After a write: the held text is marked changed; an unheld one goes to the file.
    void Written(Document& document);
    // The value line of a key, through the held text's lookup table when there is one; npos when missing.
    size_t FindValueLine(const Document& document, std::string_view section, std::string_view key) const;

    std::string m_path;
    std::unique_ptr<Document> m_held;
    bool m_changed = false;
};

} // namespace tabwell::platform
