/*
 * Writes table records as CSV, JSON Lines or SQL, with binary values either inside the text or as
 * files of their own in a folder. Begin comes first, then Record for each record, then End. For
 * every field ReadCell leaves the value in m_text, m_value or m_flag, BuildRecord adds it to
 * m_line in the syntax of the format, and Encoded turns the line into the output code page.
 * FormatRecord puts a record into a caller's buffer instead, and TookRecord advances the counters
 * without building anything. BlobFolder removes its files again unless Finish was reached.
 */
#include "export/MigrationWriter.h"

#include "data/TableSource.h"
#include "export/OutputFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Sha256.h"
#include "platform/Strings.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabwell::exporting {

namespace {

// Rows of one INSERT statement.
constexpr uint64_t kRowsPerInsert = 500;

constexpr char kHex[] = "0123456789abcdef";

bool FolderIsEmpty(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    // A folder that cannot be read counts as not empty, so Create refuses it.
    if (!dir)
        return false;
    bool empty = true;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

// A file made for writing that did not exist before (and is no link).
int OpenNewFile(const std::string& path)
{
    int fd;
    // A signal may break off the call before the file is opened; that is no failure, and it is
    // tried again.
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw IoError(platform::messages::CannotWriteTo(path) + ": " + std::strerror(errno), path);
    return fd;
}

// Takes over the descriptor and closes it on success and on failure, so the caller must not close
// it again.
void WriteAllAndClose(int fd, std::string_view bytes, const std::string& path)
{
    int errorNumber = 0;
    if (!OutputFile::WriteAll(fd, bytes.data(), bytes.size(), errorNumber)) {
        const std::string reason = errorNumber ? std::strerror(errorNumber) : "short write";
        ::close(fd);
        throw IoError(platform::messages::CannotWriteTo(path) + ": " + reason, path);
    }
    // Some file systems report a failed write only at this point, so the result counts as part of
    // the writing.
    if (::close(fd) != 0)
        throw IoError(platform::messages::CannotWriteTo(path) + ": " + std::strerror(errno), path);
}

void AppendInteger(int64_t value, std::string& out)
{
    // The longest 64-bit number has 20 characters with its sign, so the conversion always fits.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

} // namespace

std::string MigrationWarnings::Summary() const
{
    // Without warnings the text is empty, with no heading.
    if (Total() == 0)
        return {};
    std::string line = "warnings: ";
    auto add = [&line](uint64_t count, const char* what) {
        if (count == 0)
            return;
        // Only the heading ends in a blank, so the first entry gets no comma before it and each
        // later one does.
        if (line.back() != ' ')
            line += ", ";
        line += std::to_string(count) + what;
    };
    add(valuesMadeNull, " invalid values written as NULL");
    add(numbersReread, " stored numbers not in a plain form written as read");
    add(nulsDropped, " NUL characters dropped from SQL texts");
    add(charactersReplaced, " characters the output code page lacks written as ?");
    return line;
}

BlobFolder::BlobFolder(std::string folder, std::string prefix)
    : m_folder(std::move(folder)), m_prefix(std::move(prefix))
{
}

BlobFolder::~BlobFolder()
{
    // Reached without Finish, for instance when an exception ends the export, so the half-done set
    // of files is taken away.
    if (!m_finished)
        Discard();
}

void BlobFolder::Create()
{
    m_ready = true;
    if (::mkdir(m_folder.c_str(), 0777) == 0) {
        // Marks the folder as made here. One that was found empty and taken over keeps this false,
        // and Discard leaves it in place.
        m_made = true;
        return;
    }
    m_ready = false;
    // Saved at once, because the calls below may set errno anew.
    const int error = errno;
    struct stat st
    {
    };
    // An existing empty folder (not a link to one) is taken as it is; anything else might hold what the
    // user keeps and is refused.
    if (error == EEXIST && ::lstat(m_folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        FolderIsEmpty(m_folder)) {
        m_ready = true;
        return;
    }
    if (error == EEXIST)
        throw IoError("the folder for binary values " + m_folder + " already exists and is not empty",
                      m_folder);
    throw IoError(platform::messages::CannotWriteTo(m_folder) + ": " + std::strerror(error), m_folder);
}

std::string BlobFolder::Write(int fieldNumber, uint64_t recordNumber, std::string_view bytes)
{
    // The folder is made with the first value, so an export without binary values leaves no folder
    // behind.
    if (!m_ready)
        Create();
    // Field 3 of record 17 becomes "3-17.bin". The pair has to be new each time: a second file of
    // the same name makes OpenNewFile throw.
    const std::string name = std::to_string(fieldNumber) + "-" + std::to_string(recordNumber) + ".bin";
    const std::string path = m_folder + "/" + name;
    const int fd = OpenNewFile(path);
    // Noted before the bytes are written, so that Discard also finds a file whose writing failed
    // halfway.
    m_files.push_back(name);
    WriteAllAndClose(fd, bytes, path);
    platform::Sha256 sum;
    sum.Update(bytes);
    // Digest, two blanks and name form the line that the sha256sum tool reads for checking.
    m_sums += sum.HexDigest() + "  " + name + "\n";
    // The text for the output uses the prefix, not the folder path the file was written under.
    return m_prefix + "/" + name;
}

void BlobFolder::Finish()
{
    if (!m_ready) {
        m_finished = true; // no binary value was written
        return;
    }
    const std::string path = m_folder + "/SHA256SUMS";
    const int fd = OpenNewFile(path);
    m_files.push_back("SHA256SUMS");
    WriteAllAndClose(fd, m_sums, path);
    // Set only after the list of sums is on disk; if writing it throws, the destructor still
    // clears everything away.
    m_finished = true;
}

void BlobFolder::Discard()
{
    // Set first, so that the destructor does not discard a second time.
    m_finished = true;
    for (const std::string& name : m_files)
        ::unlink((m_folder + "/" + name).c_str());
    m_files.clear();
    // The files have to go first, as rmdir removes only an empty folder. If something else was put
    // there, the folder stays with it.
    if (m_made)
        ::rmdir(m_folder.c_str());
    m_made = false;
}

MigrationWriter::MigrationWriter(OutputFile* file, const MigrationOptions& options, std::string tableName,
                                 std::vector<Column> columns, std::vector<size_t> primaryKey, bool dbase,
                                 BlobFolder* blobs)
    : m_file(file), m_options(options), m_tableName(std::move(tableName)), m_columns(std::move(columns)),
      m_primaryKey(std::move(primaryKey)), m_dbase(dbase), m_blobs(blobs)
{
    // The names in the output are unique (without regard to ASCII case, as SQL identifiers are compared): a
    // name a field before has taken gets "_2", "_3" ... so no column and no JSON key hides another.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        // Looks only at the columns before this one, whose names are final by now. The names A, a,
        // A become A, a_2 and A_3, since "A_2" equals "a_2" when case is ignored.
        auto taken = [&](const std::string& name) {
            for (size_t j = 0; j < i; ++j) {
                if (platform::EqualsIgnoreAsciiCase(m_columns[j].name, name))
                    return true;
            }
            return false;
        };
        if (!taken(m_columns[i].name))
            continue;
        for (int n = 2;; ++n) {
            const std::string candidate = m_columns[i].name + "_" + std::to_string(n);
            if (!taken(candidate)) {
                m_columns[i].name = candidate;
                break;
            }
        }
    }
    // The keys of every JSON object, escaped once.
    for (const Column& column : m_columns) {
        // AppendJsonString writes to m_line, which serves as scratch space here. This has to
        // follow the renaming, or the keys would hold the old names.
        m_line.clear();
        AppendJsonString(column.name);
        m_line.push_back(':');
        m_jsonKeys.push_back(m_line);
    }
    m_line.clear();
    if (m_options.format == MigrationFormat::Sql && m_columns.empty())
        throw Error("an SQL table needs at least one field; no field is selected");
    m_separator = SeparatorByte(m_options.separator);
    // Marks the bytes that force quotes around a CSV value, so AppendCsvText needs one table
    // lookup per byte.
    for (uint8_t c : {uint8_t{'"'}, uint8_t{'\r'}, uint8_t{'\n'}, static_cast<uint8_t>(m_separator)})
        m_csvSpecial[c] = true;
    m_lineEnd = m_options.format == MigrationFormat::Csv && m_options.crlf ? "\r\n" : "\n";
    if (m_options.format != MigrationFormat::JsonLines && m_options.encoding > 0 &&
        m_options.encoding != 65001) {
        // Reached only for CSV and SQL with a positive code page number other than 65001, the
        // number of UTF-8. In all other cases there is no code page, and the lines go out as they
        // were built.
        m_codePage = platform::CodePage::Find(m_options.encoding);
        if (!m_codePage)
            throw Error("code page " + std::to_string(m_options.encoding) + " is not one the program knows");
        const std::string ascii = [] {
            std::string all;
            for (char c = 1; c < 0x7F; ++c)
                all.push_back(c);
            return all;
        }();
        // Tried once on the ASCII characters, so that Encoded can copy runs of them without
        // converting.
        m_asciiKept = m_codePage->FromUtf8(ascii) == ascii;
    }
}

MigrationWriter::~MigrationWriter() = default;

const std::string& MigrationWriter::Encoded()
{
    // Returns one of two buffers of the writer, so the reference holds only until the next line is
    // built or encoded.
    if (!m_codePage)
        return m_line;
    m_converted.clear();
    size_t pos = 0;
    while (pos < m_line.size()) {
        const auto c = static_cast<uint8_t>(m_line[pos]);
        if (c < 0x80) {
            // Most code pages keep ASCII where it is; a run of it is copied at once.
            const size_t start = pos;
            while (pos < m_line.size() && static_cast<uint8_t>(m_line[pos]) < 0x80)
                ++pos;
            std::string_view run(m_line.data() + start, pos - start);
            if (m_asciiKept)
                m_converted += run;
            else
                m_converted += m_codePage->FromUtf8(run);
            continue;
        }
        const size_t start = pos;
        // Moves pos past the character, so its bytes run from start up to pos.
        const uint32_t cp = platform::NextCodePoint(m_line, pos);
        // Each character outside ASCII is converted once and then taken from the map.
        auto it = m_encoded.find(cp);
        if (it == m_encoded.end())
            it = m_encoded
                     .emplace(cp, m_codePage->FromUtf8(std::string_view(m_line.data() + start, pos - start)))
                     .first;
        // The source character is not ASCII here, so a "?" can only be a replacement. Real
        // question marks went through the run above and are not counted.
        if (it->second == "?")
            ++m_warnings.charactersReplaced;
        m_converted += it->second;
    }
    return m_converted;
}

void MigrationWriter::WriteLine()
{
    m_file->Write(Encoded());
}

bool MigrationWriter::FormatRecord(data::TableSource& source, const uint8_t* record, uint64_t index,
                                   std::string& out)
{
    // The state the writer has before record `index` when every record before it was written.
    m_records = index;
    // Before record 500 this is 500, not 0, so that BuildRecord ends the full statement before it
    // starts the next; before record 501 it is 1.
    m_rowsInStatement =
        index == 0 ? 0 : (index % kRowsPerInsert == 0 ? kRowsPerInsert : index % kRowsPerInsert);
    const uint64_t warnings = m_warnings.Total();
    if (m_codePage) {
        m_line.clear();
        BuildRecord(source, record);
        const std::string& bytes = Encoded();
        // A record that had to change is left to the writer, which counts it.
        if (m_warnings.Total() != warnings)
            return false;
        out += bytes;
        return true;
    }
    // UTF-8 as built: the record is built where it goes, after the ones before it.
    const size_t start = out.size();
    // Lends the caller's buffer to the build functions, which write to m_line, and so saves a
    // copy.
    m_line.swap(out);
    try {
        BuildRecord(source, record);
    } catch (...) {
        // The caller gets its buffer back with the earlier records intact and without the broken
        // one.
        m_line.resize(start);
        m_line.swap(out);
        throw;
    }
    m_line.swap(out);
    if (m_warnings.Total() != warnings) {
        // Takes the record out again, as a record with warnings is refused here.
        out.resize(start);
        return false;
    }
    return true;
}

void MigrationWriter::TookRecord()
{
    ++m_records;
    // Counts the way BuildRecord does: after a full statement of 500 rows the next record is row 1
    // of a new one.
    if (m_rowsInStatement == kRowsPerInsert)
        m_rowsInStatement = 0;
    ++m_rowsInStatement;
}

bool MigrationWriter::WritesSideFiles() const
{
    if (!m_blobs)
        return false;
    for (const Column& column : m_columns) {
        // Memo columns count as well, because ReadCell treats a memo that arrives as bytes as a
        // binary value.
        if (column.kind == MigrationKind::Binary || column.kind == MigrationKind::Memo)
            return true;
    }
    return false;
}

// Quotes a name for SQL, with inner quotes doubled, so a"b becomes "a""b". Zero bytes are left
// out.
void MigrationWriter::AppendIdentifier(std::string_view name)
{
    m_line.push_back('"');
    for (char c : name) {
        if (c == '"')
            m_line.push_back('"');
        if (c != '\0')
            m_line.push_back(c);
    }
    m_line.push_back('"');
}

// The type has to accept what BuildRecord writes for the same kind. Booleans, for example, are
// INTEGER outside PostgreSQL because they are written there as 1 and 0.
std::string MigrationWriter::SqlType(const Column& column) const
{
    const bool pg = m_options.dialect == SqlDialect::PostgreSql;
    const data::FieldDef& def = column.def;
    switch (column.kind) {
    case MigrationKind::Text: {
        if (!pg)
            return "TEXT";
        // The declared size wins over the stored length; with neither, the column has no limit.
        const unsigned length = def.size > 0 ? def.size : def.length;
        return length > 0 ? "varchar(" + std::to_string(length) + ")" : "text";
    }
    case MigrationKind::Memo:
        return pg ? "text" : "TEXT";
    case MigrationKind::SmallInt:
        return pg ? "smallint" : "INTEGER";
    case MigrationKind::Integer:
    case MigrationKind::AutoIncrement:
        return pg ? "integer" : "INTEGER";
    case MigrationKind::Double:
        return pg ? "double precision" : "REAL";
    case MigrationKind::StoredNumber:
        // A length the declared decimals do not fit (a damaged descriptor) gives the plain type.
        if (def.length == 0 || def.decimals > def.length)
            return pg ? "numeric" : "NUMERIC";
        return std::string(pg ? "numeric(" : "NUMERIC(") + std::to_string(def.length) + "," +
               std::to_string(def.decimals) + ")";
    case MigrationKind::Bcd:
        // The number has 32 digits in all, and def.size gives how many of them are decimals, so it
        // may not exceed 32.
        return pg ? "numeric(32," + std::to_string(std::min<unsigned>(def.size, 32)) + ")" : "NUMERIC";
    case MigrationKind::Currency:
        return pg ? "numeric(19,4)" : "NUMERIC(19,4)";
    case MigrationKind::Boolean:
        return pg ? "boolean" : "INTEGER";
    case MigrationKind::Date:
        return pg ? "date" : "TEXT";
    case MigrationKind::Time:
        return pg ? "time" : "TEXT";
    case MigrationKind::Timestamp:
        return pg ? "timestamp" : "TEXT";
    case MigrationKind::Binary:
        break;
    }
    return pg ? "bytea" : "BLOB";
}

void MigrationWriter::Begin()
{
    // Goes straight to the file, past Encoded. JSON Lines output gets no mark, whatever the option
    // says.
    if (m_options.encoding == MigrationOptions::kUtf8WithBom &&
        m_options.format != MigrationFormat::JsonLines)
        m_file->Write("\xEF\xBB\xBF");
    m_line.clear();
    switch (m_options.format) {
    case MigrationFormat::Csv:
        if (!m_options.header)
            return;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (i > 0)
                m_line.push_back(m_separator);
            AppendCsvText(m_columns[i].name);
        }
        m_line += m_lineEnd;
        WriteLine();
        return;
    case MigrationFormat::JsonLines:
        return;
    case MigrationFormat::Sql:
        // The transaction opened here is closed by End, so a script that breaks off before COMMIT
        // leaves no half-filled table.
        m_line += "BEGIN;\nCREATE TABLE ";
        AppendIdentifier(m_tableName);
        m_line += " (";
        for (size_t i = 0; i < m_columns.size(); ++i) {
            m_line += i > 0 ? ",\n  " : "\n  ";
            AppendIdentifier(m_columns[i].name);
            m_line.push_back(' ');
            m_line += SqlType(m_columns[i]);
        }
        if (!m_primaryKey.empty()) {
            m_line += ",\n  PRIMARY KEY (";
            for (size_t i = 0; i < m_primaryKey.size(); ++i) {
                if (i > 0)
                    m_line.push_back(',');
                // The key holds positions in m_columns, not names, so it follows a column that was
                // renamed. Each position has to be below the number of columns.
                AppendIdentifier(m_columns[m_primaryKey[i]].name);
            }
            m_line.push_back(')');
        }
        m_line += "\n);\n";
        WriteLine();
        return;
    }
}

void MigrationWriter::End()
{
    if (m_options.format != MigrationFormat::Sql)
        return;
    m_line.clear();
    // BuildRecord ends a statement only when the next one begins, so the last one is still open.
    // Without records there is none to end.
    if (m_rowsInStatement > 0)
        m_line += ";\n";
    m_line += "COMMIT;\n";
    WriteLine();
}

MigrationWriter::Cell MigrationWriter::MadeNull()
{
    ++m_warnings.valuesMadeNull;
    return Cell::Null;
}

// Tells a field left blank from one with unreadable contents, for values the reader gave as null.
// In a Paradox record blank means all zero bytes; in a dBASE record blanks, "0" characters and
// zero bytes count, so the date "00000000" is blank.
bool MigrationWriter::StoredEmpty(const uint8_t* record, const Column& column) const
{
    const uint8_t* p = record + column.def.offset;
    const size_t n = column.def.length;
    if (!m_dbase) {
        for (size_t i = 0; i < n; ++i) {
            if (p[i] != 0)
                return false;
        }
        return true;
    }
    if (column.def.typeChar == 'T' && n >= 4 && (p[0] | p[1] | p[2] | p[3]) == 0)
        return true; // FoxPro date-time of day 0
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != ' ' && p[i] != '0' && p[i] != 0)
            return false;
    }
    return true;
}

// Returns how the value is to be written and leaves it in a member: numbers and texts in m_text,
// truth values in m_flag, bytes in m_value. The next call overwrites all of this, so a value has
// to be used before the next is read.
MigrationWriter::Cell MigrationWriter::ReadCell(data::TableSource& source, const uint8_t* record,
                                                const Column& column)
{
    source.Read(record, column.column, m_value);
    // The stored bytes of the same field, for the kinds where the value as read is not exact
    // enough or does not show why it is null.
    const uint8_t* raw = record + column.def.offset;
    const bool null = m_value.IsNull();
    m_text.clear();
    switch (column.kind) {
    case MigrationKind::Text:
    case MigrationKind::Memo:
        if (null)
            return Cell::Null;
        // The value decides here, not the column: a text or memo field that arrives as bytes is
        // written as a binary value.
        if (m_value.type == data::ValueType::Bytes)
            return Cell::Binary;
        // A text of n bytes has at most n characters: a Size at least that long cuts nothing.
        if (column.cut && (column.size <= 0 || static_cast<uint64_t>(column.size) < m_value.text.size())) {
            // A size of 0 or less cuts everything away, yet the result is an empty text and not a
            // null.
            m_text = column.size <= 0 ? std::string_view()
                                      : platform::Utf8Left(m_value.text, static_cast<size_t>(column.size));
            return Cell::Text;
        }
        // Swapping saves a copy of a text that may be long.
        m_text.swap(m_value.text);
        return Cell::Text;
    case MigrationKind::SmallInt:
    case MigrationKind::Integer:
    case MigrationKind::AutoIncrement:
        if (null)
            return Cell::Null;
        AppendInteger(m_value.integer, m_text);
        return Cell::Number;
    case MigrationKind::Double:
        if (null)
            return Cell::Null;
        return AppendShortestDouble(m_value.real, m_text) ? Cell::Number : MadeNull();
    case MigrationKind::StoredNumber: {
        const std::string_view stored(reinterpret_cast<const char*>(raw), column.def.length);
        if (null) {
            // Blank (some writers leave the decimal point in a blank field), or a Visual FoxPro null flag
            // over readable digits: no value. Anything else is damage.
            if (StoredEmpty(record, column) ||
                stored.find_first_not_of(std::string_view(" .\0", 3)) == std::string_view::npos)
                return Cell::Null;
            std::string probe;
            // The text is only tried and then thrown away. Readable digits under a null give a
            // plain null; unreadable ones are counted as well.
            return AppendStoredNumber(stored, probe) ? Cell::Null : MadeNull();
        }
        if (AppendStoredNumber(stored, m_text))
            return Cell::Number;
        // Digits the reader takes although they are no plain number (a decimal comma, "1,200.00"): the value
        // as read, so nothing is lost, and counted.
        m_text.clear();
        if (!AppendShortestDouble(m_value.real, m_text))
            return MadeNull();
        ++m_warnings.numbersReread;
        return Cell::Number;
    }
    case MigrationKind::Bcd:
        if (null)
            return Cell::Null;
        AppendBcd(raw, m_text);
        return Cell::Number;
    case MigrationKind::Currency: {
        if (null)
            return Cell::Null;
        uint64_t bits = 0;
        // The lowest byte is stored first, so it is taken last. Built this way, the result does
        // not depend on the byte order of the machine.
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | raw[i];
        AppendCurrency(static_cast<int64_t>(bits), m_text);
        return Cell::Number;
    }
    case MigrationKind::Boolean: {
        if (!m_dbase) {
            if (null)
                return Cell::Null;
            m_flag = m_value.integer != 0;
            return Cell::Boolean;
        }
        if (!null) {
            m_flag = m_value.integer != 0;
            return Cell::Boolean;
        }
        bool invalid = false;
        const std::optional<bool> stored = StoredLogical(raw[0], invalid);
        if (invalid)
            return MadeNull();
        // The reader knows T/F/Y/N; a J it leaves empty. Any of its own letters here is a null flag.
        if (stored && (raw[0] == 'J' || raw[0] == 'j')) {
            m_flag = true;
            return Cell::Boolean;
        }
        return Cell::Null;
    }
    case MigrationKind::Date:
    case MigrationKind::Time:
    case MigrationKind::Timestamp: {
        // A null over bytes that are not blank means that something unreadable was stored, which
        // is counted.
        if (null)
            return StoredEmpty(record, column) ? Cell::Null : MadeNull();
        bool ok = false;
        if (column.kind == MigrationKind::Date)
            ok = AppendIsoDate(m_value.dateTime.day, m_text);
        else if (column.kind == MigrationKind::Time)
            ok = AppendIsoTime(m_value.dateTime.ms, m_text);
        else
            ok = AppendIsoTimestamp(m_value.dateTime.day, m_value.dateTime.ms, m_text);
        if (!ok) {
            m_text.clear();
            return MadeNull();
        }
        return Cell::Text;
    }
    case MigrationKind::Binary:
        break;
    }
    if (null)
        return Cell::Null;
    if (m_value.type != data::ValueType::Bytes && m_value.type != data::ValueType::String)
        return Cell::Null;
    return Cell::Binary;
}

MigrationWriter::Cell MigrationWriter::Value(data::TableSource& source, const uint8_t* record, size_t column,
                                             std::string_view& text, bool& flag)
{
    const Cell cell = ReadCell(source, record, m_columns[column]);
    // The view points into a member and holds only until the next value is read. The flag has a
    // meaning only when the result is Boolean; otherwise it still has its earlier value.
    text = cell == Cell::Binary ? std::string_view(m_value.text) : std::string_view(m_text);
    flag = m_flag;
    return cell;
}

void MigrationWriter::AppendCsvText(std::string_view text)
{
    // One pass over the value decides whether it needs quotes.
    bool quote = text.empty();
    // An empty text starts out as quoted, which keeps it apart from a null, written as nothing
    // between the separators.
    for (size_t i = 0; i < text.size() && !quote; ++i)
        quote = m_csvSpecial[static_cast<uint8_t>(text[i])];
    if (!quote) {
        m_line += text;
        return;
    }
    m_line.push_back('"');
    size_t start = 0;
    while (true) {
        // Copies up to and including each quote and then adds a second one, so a"b becomes "a""b".
        const size_t q = text.find('"', start);
        if (q == std::string_view::npos) {
            m_line.append(text.substr(start));
            break;
        }
        m_line.append(text.substr(start, q + 1 - start));
        m_line.push_back('"');
        start = q + 1;
    }
    m_line.push_back('"');
}

void MigrationWriter::AppendJsonString(std::string_view text)
{
    m_line.push_back('"');
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        // Bytes from 0x80 on pass as they are, so UTF-8 text is kept. Such runs are copied in one
        // piece, with start at the first byte not yet written.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        m_line.append(text.substr(start, i - start));
        start = i + 1;
        switch (c) {
        case '"':
            m_line += "\\\"";
            break;
        case '\\':
            m_line += "\\\\";
            break;
        case '\n':
            m_line += "\\n";
            break;
        case '\r':
            m_line += "\\r";
            break;
        case '\t':
            m_line += "\\t";
            break;
        case '\b':
            m_line += "\\b";
            break;
        case '\f':
            m_line += "\\f";
            break;
        default:
            m_line += "\\u00";
            m_line.push_back(kHex[c >> 4]);
            m_line.push_back(kHex[c & 15]);
            break;
        }
    }
    m_line.append(text.substr(start));
    m_line.push_back('"');
}

void MigrationWriter::AppendSqlString(std::string_view text)
{
    m_line.push_back('\'');
    for (char c : text) {
        if (c == '\0') {
            // PostgreSQL text cannot hold a NUL, and SQLite ends many of its text functions at one.
            ++m_warnings.nulsDropped;
            continue;
        }
        // A quote inside the text is doubled, so it's becomes 'it''s'.
        if (c == '\'')
            m_line.push_back('\'');
        m_line.push_back(c);
    }
    m_line.push_back('\'');
}

void MigrationWriter::AppendBinary(const Column& column, std::string_view bytes, Cell& cell)
{
    if (m_options.format == MigrationFormat::Sql) {
        // The byte 0x4D is written as '\x4d' for PostgreSQL and as X'4d' otherwise.
        if (m_options.dialect == SqlDialect::PostgreSql) {
            m_line += "'\\x";
        } else {
            m_line += "X'";
        }
        for (char c : bytes) {
            const auto b = static_cast<uint8_t>(c);
            m_line.push_back(kHex[b >> 4]);
            m_line.push_back(kHex[b & 15]);
        }
        m_line.push_back('\'');
        return;
    }
    // The bytes lie in m_value, so m_text is free to take the file path or the Base64 text.
    m_text.clear();
    if (m_blobs)
        m_text = m_blobs->Write(column.def.fieldNo, m_records, bytes);
    else
        AppendBase64(bytes, m_text);
    // Tells the caller that a text is waiting in m_text and still needs quoting; for SQL the
    // literal is already complete and the cell stays Binary.
    cell = Cell::Text;
}

void MigrationWriter::Record(data::TableSource& source, const uint8_t* record)
{
    m_line.clear();
    BuildRecord(source, record);
    WriteLine();
}

void MigrationWriter::BuildRecord(data::TableSource& source, const uint8_t* record)
{
    // Counted before the fields are read, so the names of binary files carry record numbers from 1
    // on.
    ++m_records;
    const MigrationFormat format = m_options.format;
    const bool pg = m_options.dialect == SqlDialect::PostgreSql;
    if (format == MigrationFormat::JsonLines) {
        m_line.push_back('{');
    } else if (format == MigrationFormat::Sql) {
        // A full statement is ended only when another record comes, so no INSERT is opened without
        // a row to follow.
        if (m_rowsInStatement == kRowsPerInsert) {
            m_line += ";\n";
            m_rowsInStatement = 0;
        }
        if (m_rowsInStatement == 0) {
            m_line += "INSERT INTO ";
            AppendIdentifier(m_tableName);
            m_line += " (";
            for (size_t i = 0; i < m_columns.size(); ++i) {
                if (i > 0)
                    m_line.push_back(',');
                AppendIdentifier(m_columns[i].name);
            }
            m_line += ") VALUES\n(";
        } else {
            m_line += ",\n(";
        }
        ++m_rowsInStatement;
    }
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& column = m_columns[i];
        if (i > 0)
            m_line.push_back(format == MigrationFormat::Csv ? m_separator : ',');
        if (format == MigrationFormat::JsonLines)
            m_line += m_jsonKeys[i];
        Cell cell = ReadCell(source, record, column);
        if (cell == Cell::Binary) {
            AppendBinary(column, m_value.text, cell);
            // Only SQL gets here; the other formats have turned the cell into text.
            if (cell == Cell::Binary)
                continue; // written as a literal
        }
        switch (cell) {
        case Cell::Null:
            // CSV has no word for a null and leaves the place between the separators empty.
            if (format == MigrationFormat::JsonLines)
                m_line += "null";
            else if (format == MigrationFormat::Sql)
                m_line += "NULL";
            break;
        case Cell::Number:
            m_line += m_text;
            break;
        case Cell::Boolean:
            if (format == MigrationFormat::Sql && !pg)
                m_line.push_back(m_flag ? '1' : '0');
            else if (format == MigrationFormat::Sql)
                m_line += m_flag ? "TRUE" : "FALSE";
            else
                m_line += m_flag ? "true" : "false";
            break;
        case Cell::Text:
            if (format == MigrationFormat::Csv)
                AppendCsvText(m_text);
            else if (format == MigrationFormat::JsonLines)
                AppendJsonString(m_text);
            else
                AppendSqlString(m_text);
            break;
        case Cell::Binary:
            break;
        }
    }
    // An SQL row ends without a line break or semicolon, because only the next record or End knows
    // which of them follows.
    if (format == MigrationFormat::JsonLines)
        m_line += "}\n";
    else if (format == MigrationFormat::Sql)
        m_line.push_back(')');
    else
        m_line += m_lineEnd;
}

} // namespace tabwell::exporting
