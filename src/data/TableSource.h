#pragma once

#include "data/FieldDef.h"
#include "data/IndexDef.h"
#include "data/Value.h"
#include "platform/FormatSettings.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabwell::data {

// How string keys of a table compare.
enum class SortOrder
{
    Binary,        // the 'ascii' drivers: by code page byte value
    International, // the 'intl' family and the ANSI international drivers
};

// Facts about an open table file for --info and the engine.
struct TableInfo
{
    std::string format;          // "Paradox" or "dBASE"
    std::string version;         // "7", "5.0", "III", "IV", "7", "FoxPro", "Visual FoxPro" ...
    int versionCode = 0;         // the raw version byte
    int codePage = 0;            // the code page the texts are decoded from
    bool codePageStated = false; // the header names a code page the engine knows (whatever was chosen)
    std::string sortOrderName;   // as stored (Paradox sort order, dBASE language driver name), may be empty
    SortOrder sortOrder = SortOrder::Binary;
    uint32_t headerRecordCount = 0; // the header's count (dBASE: deleted records included)
    bool keyed = false;             // Paradox: has a primary key
    bool encrypted = false;
};

// The most bytes a text form takes: 255 characters of at most four UTF-8 bytes each, and a spare for the
// writers that store whole words.
constexpr size_t kTextRoom = 1024;

// Copies a text form made elsewhere into a PutText buffer; returns the end.
inline char* PutCopy(std::string_view text, char* p)
{
    const size_t n = text.size() < kTextRoom ? text.size() : kTextRoom;
    std::memcpy(p, text.data(), n);
    return p + n;
}

// Asked for the password of an encrypted table; an empty optional means none was given.
using PasswordProvider = std::function<std::optional<std::string>(const std::string& tablePath)>;

struct OpenOptions
{
    int codePageOverride = 0;   // 0: the code page the table states (or the reader's default)
    PasswordProvider passwords; // may be empty
};

// A reader of one table file format. It maps or reads the file and checks every offset and count against the
// file before it uses them: the header at open, the record map of a big table as far as it is walked (see
// RecordCountPending). A record once reached is reached again in constant time. Errors: IoError,
// FormatError, EngineError.
class TableSource
{
public:
    virtual ~TableSource() = default;

    virtual const TableInfo& Info() const = 0;
    virtual const std::vector<FieldDef>& Fields() const = 0;
    // Every index the files define; a keyed Paradox table's primary index comes first, with an empty name.
    virtual const std::vector<IndexDef>& Indexes() const = 0;

    // Records in the natural order: the Paradox block chain (key order for a keyed table), dBASE physical
    // order without the records marked deleted.
    virtual uint32_t RecordCount() const = 0;
    // True while RecordCount would have to look at records not yet seen; such a reader answers HasRecord
    // by looking only as far as record n.
    virtual bool RecordCountPending() const { return false; }
    virtual bool HasRecord(uint32_t n) { return n < RecordCount(); }
    // Raises FormatError when the records the file holds differ from the count its header states, so that
    // a run that must take every record does not pass over lost ones in silence. Walks what RecordCount
    // walks. Readers that check the count as they open check nothing more here.
    virtual void VerifyRecordCount() const {}
    // The raw bytes of record n (0-based, natural order). Valid until the next call of Record.
    virtual const uint8_t* Record(uint32_t n) = 0;
    // True when the bytes Record gives stay valid, and stay those of their record, for as long as the reader
    // lives: a reader that hands out its file's own bytes rather than a buffer it fills anew.
    virtual bool RecordsStay() const { return false; }

    // Asks the memory of record n to be fetched, ahead of a Record(n) soon: the scans of an index order
    // reach the records all over the file. Changes nothing; this default does nothing.
    virtual void Prefetch(uint32_t n) const { (void)n; }
    // The same for what the reader looks up to find record n (its map of blocks or of live records), not
    // the record itself.
    virtual void PrefetchLookup(uint32_t n) const { (void)n; }

    // Decodes one field of a record. Blob and memo fields read their file here and may raise.
    virtual void Read(const uint8_t* record, int field, Value& out) = 0;
    // Appends the text form (at most 255 characters) of one field of a record; nothing for an empty value.
    // Readers override it for speed; this default goes through Read.
    virtual void AppendText(const uint8_t* record, int field, const platform::FormatSettings& fs,
                            std::string& out);
    // The same text form written at p, which has room for kTextRoom bytes; returns its end. The scan
    // loops use it to write straight into a buffer of their own. This default goes through AppendText.
    virtual char* PutText(const uint8_t* record, int field, const platform::FormatSettings& fs, char* p);
    virtual bool IsNull(const uint8_t* record, int field);

    // Raises FormatError naming the file when a file this reader maps was cut short since it was opened
    // (see platform::MappedFile::CheckWhole). A reader over bytes handed to it has nothing to check.
    virtual void CheckFiles() const {}

    // A second reader over the same bytes, for another thread: it has a record cursor and scratch buffers
    // of its own, so it and this reader may be used at the same time, each by one thread (the shared bytes
    // and definitions are only read). It reads the bytes this reader holds and must not outlive it.
    // nullptr when the reader cannot make one; the caller then reads through this reader alone.
    virtual std::unique_ptr<TableSource> Clone() const { return nullptr; }

protected:
    // AppendText for a reader whose PutText is its own: the text is put on the stack and appended once.
    void AppendPutText(const uint8_t* record, int field, const platform::FormatSettings& fs,
                       std::string& out);

    Value m_scratch;
    std::string m_textScratch;
};

// Appends the text form of a decoded value of a field of the given kind (at most 255 characters).
void AppendValueText(const Value& value, FieldKind kind, const platform::FormatSettings& fs,
                     std::string& out);

// Opens the table file at path with the reader its extension selects (.DB Paradox, .DBF dBASE, any case).
std::unique_ptr<TableSource> OpenTableSource(const std::string& path, const OpenOptions& options = {});

} // namespace tabwell::data
