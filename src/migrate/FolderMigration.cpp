/*
 * Copies each dBASE or Paradox-style table file of a folder into one SQLite database, or into a
 * CSV or JSON Lines file of its own. MigrateFolder checks the destination, lists the tables and
 * hands them one by one to a Runner, which opens each, may wrap its reader in up to two adapters,
 * and passes it to the SQLite or the text writer. The Runner carries progress and the names
 * already taken from table to table. Output is built under temporary names and renamed when
 * complete; for SQLite that happens once, after the last table, so an exception before then leaves
 * the destination as it was.
 */
#include "migrate/FolderMigration.h"

#include "data/dbase/DbaseTable.h"
#include "data/FieldKind.h"
#include "export/MigrationValues.h"
#include "export/MigrationWriter.h"
#include "export/OutputFile.h"
#include "migrate/FolderSchema.h"
#include "platform/Error.h"
#include "platform/Strings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabwell::migrate {

namespace fs = std::filesystem;
using exporting::MigrationKind;
using exporting::MigrationWriter;

namespace {

// A reader that gives NULL for a memo or blob whose file cannot be read, and counts it.
class MemoSkippingSource : public data::TableSource
{
public:
    // Keeps only a reference to the inner reader, which must outlive this one. m_memo gets one
    // entry per field in field order, because Read looks fields up by the same index.
    explicit MemoSkippingSource(data::TableSource& inner) : m_inner(inner)
    {
        // The fields whose values live in a memo or blob file.
        for (const data::FieldDef& def : inner.Fields()) {
            using data::FieldKind;
            const FieldKind k = def.kind;
            m_memo.push_back(k == FieldKind::Blob || k == FieldKind::Memo || k == FieldKind::Graphic);
        }
    }
    const data::TableInfo& Info() const override { return m_inner.Info(); }
    const std::vector<data::FieldDef>& Fields() const override { return m_inner.Fields(); }
    const std::vector<data::IndexDef>& Indexes() const override { return m_inner.Indexes(); }
    uint32_t RecordCount() const override { return m_inner.RecordCount(); }
    bool RecordCountPending() const override { return m_inner.RecordCountPending(); }
    bool HasRecord(uint32_t n) override { return m_inner.HasRecord(n); }
    void VerifyRecordCount() const override { m_inner.VerifyRecordCount(); }
    const uint8_t* Record(uint32_t n) override
    {
        // Read is given a pointer to the record and not its number, so the number is noted here
        // for the per-record count.
        m_current = n;
        return m_inner.Record(n);
    }
    // Passes the read on and turns a failure into NULL for memo and blob fields alone. If two
    // memos of record 5 fail, m_skipped grows by 2 and m_recordsHit by 1, since the second failure
    // finds m_lastHit already at 5.
    void Read(const uint8_t* record, int field, data::Value& out) override
    {
        try {
            m_inner.Read(record, field, out);
        } catch (const std::exception& e) {
            // An error in an ordinary field means the record itself could not be read properly, so
            // it goes on to the caller and ends the table.
            if (!m_memo[static_cast<size_t>(field)])
                throw;
            // Only the first message is kept; RunTable quotes it once beside the total.
            if (m_skipped == 0)
                m_firstError = e.what();
            ++m_skipped;
            if (m_lastHit != m_current) {
                m_lastHit = m_current;
                ++m_recordsHit;
            }
            // The inner reader may have filled part of the value before it threw, so it is reset
            // to an empty one.
            out = data::Value();
        }
    }
    bool IsNull(const uint8_t* record, int field) override { return m_inner.IsNull(record, field); }
    void CheckFiles() const override { m_inner.CheckFiles(); }

    uint64_t Skipped() const { return m_skipped; }
    uint64_t RecordsHit() const { return m_recordsHit; }
    const std::string& FirstError() const { return m_firstError; }

private:
    data::TableSource& m_inner;
    std::vector<bool> m_memo;
    uint64_t m_skipped = 0;
    uint64_t m_recordsHit = 0;
    // Signed and wider than a record number, so that -1 can stand for "none yet" without matching
    // record 0.
    int64_t m_current = -1;
    int64_t m_lastHit = -1;
    std::string m_firstError;
};

// A dBASE table with its records marked deleted: every record of the file in file order, and a last
// logical field _deleted, true for those.
class WithDeletedSource : public data::TableSource
{
public:
    // Copies the inner field list and appends the flag at its end, so the indexes of the table's
    // own fields stay the same and can be passed to the inner reader unchanged.
    explicit WithDeletedSource(data::dbase::DbaseTable& inner) : m_inner(inner), m_fields(inner.Fields())
    {
        data::FieldDef flag;
        flag.name = "_deleted";
        flag.kind = data::FieldKind::Boolean;
        flag.size = 1;
        flag.typeChar = 'L';
        flag.length = 1;
        flag.offset = 0; // the record's flag byte
        flag.fieldNo = static_cast<int>(m_fields.size()) + 1;
        m_fields.push_back(flag);
    }
    const data::TableInfo& Info() const override { return m_inner.Info(); }
    const std::vector<data::FieldDef>& Fields() const override { return m_fields; }
    const std::vector<data::IndexDef>& Indexes() const override { return m_inner.Indexes(); }
    // Counts and fetches by physical position, so that records marked deleted are included; Record
    // uses the same numbering.
    uint32_t RecordCount() const override { return m_inner.PhysicalCount(); }
    const uint8_t* Record(uint32_t n) override { return m_inner.PhysicalRecordBytes(n); }
    void Read(const uint8_t* record, int field, data::Value& out) override
    {
        // The last index is the added field, which the inner reader does not know. Its value comes
        // from the first byte of the record, where dBASE puts '*' for a deleted record.
        if (static_cast<size_t>(field) + 1 == m_fields.size()) {
            out = data::Value();
            out.type = data::ValueType::Boolean;
            out.integer = record[0] == '*' ? 1 : 0;
            return;
        }
        m_inner.Read(record, field, out);
    }
    bool IsNull(const uint8_t* record, int field) override
    {
        // The flag has a value in each record, so it is not null; the inner reader must not be
        // asked about an index beyond its own fields.
        return static_cast<size_t>(field) + 1 == m_fields.size() ? false : m_inner.IsNull(record, field);
    }
    void CheckFiles() const override { m_inner.CheckFiles(); }

private:
    data::dbase::DbaseTable& m_inner;
    std::vector<data::FieldDef> m_fields;
};

// The extension is compared in upper case, so "orders.dbf" and "ORDERS.DBF" both count.
bool IsTableFile(const fs::path& path)
{
    const std::string ext = platform::UpperAscii(path.extension().string());
    return ext == ".DB" || ext == ".DBF";
}

// A folder that cannot be read counts as not empty, so the caller then asks for --replace instead
// of writing into it.
bool FolderIsEmpty(const fs::path& folder)
{
    std::error_code ec;
    return fs::is_empty(folder, ec) && !ec;
}

// The SQLite database being written: a temporary file beside the destination until Commit renames it.
class Database
{
public:
    // Reserves a temporary file and opens it with SQLite. The name is the target plus eight hex
    // digits and ".tmp", in the same folder, because a rename replaces a file in one step only
    // within a file system.
    explicit Database(const std::string& target) : m_target(target)
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_temp.empty(); ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
            const std::string candidate = target + suffix;
            // O_EXCL makes the creation fail when the name exists, so no other file is opened by
            // accident. Only that case leads to another random name, up to 100 times; other
            // errors, such as a missing folder, would recur and are thrown at once.
            const int fd =
                ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                m_temp = candidate;
            } else if (errno != EEXIST) {
                throw IoError("cannot create a database beside " + target + ": " + std::strerror(errno),
                              target);
            }
        }
        if (m_temp.empty())
            throw IoError("cannot create a database beside " + target, target);
        // SQLITE_OPEN_CREATE is left out because the file already exists; SQLite takes an empty
        // file as an empty database. NOMUTEX means the connection must not be used by two threads
        // at once.
        if (sqlite3_open_v2(m_temp.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            // SQLite usually returns a handle even when opening fails, and the message belongs to
            // it, so the text is copied before Discard closes the handle. No handle at all means
            // that memory ran out.
            const std::string reason = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            Discard();
            throw IoError("cannot create the database " + target + ": " + reason, target);
        }
        // The file is put in place only once it is whole and synced, so the database needs no journal on
        // disk of its own; a rollback of a table that fails is kept in memory.
        Exec("PRAGMA journal_mode=MEMORY");
        Exec("PRAGMA synchronous=OFF");
        Exec("PRAGMA locking_mode=EXCLUSIVE");
        // A negative cache size is in KiB: 65536 KiB is 64 MiB of page cache.
        Exec("PRAGMA cache_size=-65536");
    }
    ~Database() { Discard(); }

    sqlite3* Handle() const { return m_db; }

    void Exec(const std::string& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // The message is allocated by SQLite and must be given back with sqlite3_free, so it
            // is copied into the string first.
            const std::string reason = message ? message : sqlite3_errmsg(m_db);
            sqlite3_free(message);
            throw Error(reason);
        }
    }

    // Closes, syncs and renames the database over the destination.
    void Commit()
    {
        // Closing fails while a prepared statement is still open, so the Statement objects must be
        // gone by now. On failure the handle stays valid, which is why its message can still be
        // read and Discard can try again.
        if (sqlite3_close(m_db) != SQLITE_OK)
            throw IoError("cannot write the database " + m_target + ": " + sqlite3_errmsg(m_db), m_target);
        m_db = nullptr;
        // SQLite ran with synchronous=OFF and flushed nothing itself. The sync has to come before
        // the rename, or a crash could leave the destination's name on a file whose contents never
        // reached the disk.
        const int fd = ::open(m_temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            // The reason is taken before close, which may change errno.
            const std::string reason = std::strerror(errno);
            if (fd >= 0)
                ::close(fd);
            throw IoError("cannot write the database " + m_target + ": " + reason, m_target);
        }
        ::close(fd);
        if (std::rename(m_temp.c_str(), m_target.c_str()) != 0)
            throw IoError("cannot write the database " + m_target + ": " + std::strerror(errno), m_target);
        // The temporary name no longer exists after the rename; clearing it keeps the destructor
        // from unlinking it.
        m_temp.clear();
        // Syncing the folder makes the rename itself last through a crash. A bare name such as
        // "out.sqlite" has an empty parent path, so "." is opened instead. A failure here is not
        // reported, as the database is already in place.
        const std::string folder = fs::path(m_target).parent_path().empty()
                                       ? std::string(".")
                                       : fs::path(m_target).parent_path().string();
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

private:
    // Closes the handle and removes the temporary file. Both members are reset, so it may run more
    // than once, and after a successful Commit it does nothing.
    void Discard()
    {
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
        if (!m_temp.empty())
            ::unlink(m_temp.c_str());
        m_temp.clear();
    }

    std::string m_target;
    std::string m_temp;
    sqlite3* m_db = nullptr;
};

// A number in its migration form: integers and doubles bound as such; the exact decimal forms (dBASE N, BCD,
// currency) are left to the caller to bind as text (false), which the NUMERIC column's affinity makes a
// number of as a literal in SQL text would.
bool BindNumber(sqlite3_stmt* stmt, int slot, MigrationKind kind, std::string_view text)
{
    // A number is bound only when from_chars uses up the whole text. For an Integer column "12" is
    // bound as 12, while "12.5" stops at the point and a value beyond 64 bits gives a range error;
    // both return false and are bound as text by the caller. from_chars does not depend on the
    // locale.
    const char* end = text.data() + text.size();
    if (kind == MigrationKind::SmallInt || kind == MigrationKind::Integer ||
        kind == MigrationKind::AutoIncrement) {
        int64_t value = 0;
        const auto result = std::from_chars(text.data(), end, value);
        if (result.ec == std::errc() && result.ptr == end) {
            sqlite3_bind_int64(stmt, slot, value);
            return true;
        }
    } else if (kind == MigrationKind::Double) {
        double value = 0;
        const auto result = std::from_chars(text.data(), end, value);
        if (result.ec == std::errc() && result.ptr == end) {
            sqlite3_bind_double(stmt, slot, value);
            return true;
        }
    }
    return false;
}

// Owns one prepared statement and finalizes it when it goes out of scope, also when an exception
// passes through.
class Statement
{
public:
    Statement(sqlite3* db, const std::string& sql)
    {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw Error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt* Handle() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// The state of one run. The options are held by reference and must outlive it; the database is set
// only for a SQLite target. The lists of taken names live here because names must not repeat
// between tables.
struct Runner
{
    const FolderOptions& options;
    FolderProgress progress;
    std::vector<std::string> takenNames;
    // SQLite index names are unique in the whole database and not per table, so one list serves
    // the entire run.
    std::vector<std::string> takenIndexNames;
    std::unique_ptr<Database> database;

    // Counts a record and reports progress at every 1024th record of the run, counted across
    // tables. bytesDone is an estimate by share of records: with 1024 of 4096 records read from a
    // table of 1,000,000 bytes, 250,000 are added to bytesBefore. The min keeps a table with more
    // records than announced from exceeding its size, and a count of 0 avoids a division by zero.
    void Step(uint64_t recordsRead, uint64_t tableRecords, uint64_t tableBytes, uint64_t bytesBefore)
    {
        progress.records += 1;
        if (!options.progress || (progress.records & 1023) != 0)
            return;
        progress.bytesDone =
            bytesBefore +
            (tableRecords > 0 ? tableBytes * std::min(recordsRead, tableRecords) / tableRecords : 0);
        options.progress(progress);
    }

    bool Canceled() const { return options.canceled && options.canceled(); }

    // Record n of the table, counted as read and passed on as progress; a cancel asked for ends the run here.
    const uint8_t* ReadRecord(data::TableSource& source, uint32_t n, TableReport& report, uint64_t total,
                              uint64_t tableBytes, uint64_t bytesBefore)
    {
        // Thrown from inside the writers, so their handlers roll back or delete the unfinished
        // output before the exception leaves the run.
        if (Canceled())
            throw Abort();
        const uint8_t* record = source.Record(n);
        ++report.recordsRead;
        Step(report.recordsRead, total, tableBytes, bytesBefore);
        return record;
    }

    // Creates the table, inserts its records and builds its indexes in one transaction, so a
    // failure at any of these steps removes the table as a whole and leaves the earlier ones in
    // the database.
    void WriteSqlite(data::TableSource& source, TableReport& report, uint64_t tableBytes,
                     uint64_t bytesBefore)
    {
        TablePlan plan = PlanOf(source);
        // The writer serves here only for its column names, column types and value conversion.
        // Begin, Record and End are not called, so nothing goes to this file.
        exporting::OutputFile unused;
        exporting::MigrationOptions migration;
        migration.format = exporting::MigrationFormat::Sql;
        const bool dbase = source.Info().format == "dBASE";
        MigrationWriter writer(&unused, migration, report.name, std::move(plan.columns), plan.primaryKey,
                               dbase, nullptr);
        const auto& columns = writer.Columns();
        std::string create = "CREATE TABLE " + QuotedIdentifier(report.name) + " (";
        std::string insert = "INSERT INTO " + QuotedIdentifier(report.name) + " (";
        std::string values;
        // The column definitions, the insert list and the placeholders are built in one pass, so
        // slot i + 1 of the statement belongs to column i.
        for (size_t i = 0; i < columns.size(); ++i) {
            create +=
                (i > 0 ? ",\n  " : "\n  ") + QuotedIdentifier(columns[i].name) + " " + writer.ColumnType(i);
            insert += (i > 0 ? "," : "") + QuotedIdentifier(columns[i].name);
            values += i > 0 ? ",?" : "?";
        }
        if (!plan.primaryKey.empty()) {
            create += ",\n  PRIMARY KEY (";
            // The primary key holds positions in the column list, so the names come from the
            // writer's columns, the same ones used in the definitions above.
            for (size_t i = 0; i < plan.primaryKey.size(); ++i)
                create += (i > 0 ? "," : "") + QuotedIdentifier(columns[plan.primaryKey[i]].name);
            create += ")";
        }
        create += "\n)";
        insert += ") VALUES (" + values + ")";

        Database& db = *database;
        db.Exec("BEGIN");
        try {
            db.Exec(create);
            // Declared inside the try block so that it is finalized before the handler runs
            // ROLLBACK.
            Statement statement(db.Handle(), insert);
            sqlite3_stmt* stmt = statement.Handle();
            uint64_t nulsDropped = 0;
            struct PendingValue
            {
                int slot;
                bool blob;
                // An offset and not a pointer, because the row buffer may move in memory as later
                // values are appended.
                size_t offset;
                size_t size;
            };
            std::string row;
            std::vector<PendingValue> pending;
            const uint64_t total = source.RecordCount();
            // HasRecord ends the loop; the count taken above is used for progress alone.
            for (uint32_t n = 0; source.HasRecord(n); ++n) {
                const uint8_t* record = ReadRecord(source, n, report, total, tableBytes, bytesBefore);
                // Texts and bytes are gathered in one buffer of the row first and bound from there when
                // the row is complete: no copy of SQLite's own per value.
                row.clear();
                pending.clear();
                for (size_t i = 0; i < columns.size(); ++i) {
                    std::string_view text;
                    bool flag = false;
                    const int slot = static_cast<int>(i) + 1;
                    const MigrationWriter::Cell cell = writer.Value(source, record, i, text, flag);
                    switch (cell) {
                    case MigrationWriter::Cell::Null:
                        sqlite3_bind_null(stmt, slot);
                        break;
                    case MigrationWriter::Cell::Boolean:
                        sqlite3_bind_int(stmt, slot, flag ? 1 : 0);
                        break;
                    case MigrationWriter::Cell::Number:
                        // A number that does not fit its kind falls through and is added to the
                        // row as text.
                        if (BindNumber(stmt, slot, columns[i].kind, text))
                            break;
                        [[fallthrough]];
                    case MigrationWriter::Cell::Text:
                    case MigrationWriter::Cell::Binary: {
                        const size_t offset = row.size();
                        if (cell == MigrationWriter::Cell::Text &&
                            text.find('\0') != std::string_view::npos) {
                            // SQLite's text functions end at a NUL; it is left out, as in SQL text.
                            for (char c : text) {
                                if (c != '\0')
                                    row.push_back(c);
                                else
                                    ++nulsDropped;
                            }
                        } else {
                            row.append(text);
                        }
                        pending.push_back(
                            {slot, cell == MigrationWriter::Cell::Binary, offset, row.size() - offset});
                        break;
                    }
                    }
                }
                // From here on the row no longer grows, so pointers into it hold. SQLITE_STATIC
                // tells SQLite to use the memory in place, so the row must stay untouched until
                // the step is done. An empty value still has a non-null pointer and is therefore
                // stored as an empty text or blob, not as NULL.
                for (const PendingValue& value : pending) {
                    const char* data = row.data() + value.offset;
                    const int size = static_cast<int>(value.size);
                    if (value.blob)
                        sqlite3_bind_blob(stmt, value.slot, data, size, SQLITE_STATIC);
                    else
                        sqlite3_bind_text(stmt, value.slot, data, size, SQLITE_STATIC);
                }
                {
                    const int rc = sqlite3_step(stmt);
                    if (rc == SQLITE_DONE) {
                        // A constraint error, such as a duplicate primary key, undoes only this
                        // insert and leaves the transaction open, so the loop goes on. Only the
                        // first one is described, with the record number counted from 1; the rest
                        // are counted. Any other result ends the table.
                        ++report.recordsWritten;
                    } else if (rc == SQLITE_CONSTRAINT) {
                        if (report.rejected == 0)
                            report.warnings.push_back("record " + std::to_string(n + 1) + ": " +
                                                      sqlite3_errmsg(db.Handle()));
                        ++report.rejected;
                    } else {
                        throw IoError(std::string("cannot write the database: ") +
                                          sqlite3_errmsg(db.Handle()),
                                      options.into);
                    }
                }
                // A statement must be reset before it can be bound and stepped again. The old
                // bindings survive the reset, but each slot is bound anew for the next record
                // before the step.
                sqlite3_reset(stmt);
            }
            if (nulsDropped > 0)
                report.warnings.push_back(std::to_string(nulsDropped) + " NUL characters dropped from texts");
            // Indexes are built after the rows, which costs less than updating them at each
            // insert, and before COMMIT, so an index that fails takes the table back with it.
            CreateIndexes(source, writer, report);
            db.Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        const std::string summary = writer.Warnings().Summary();
        if (!summary.empty())
            report.warnings.push_back(summary);
    }

    // Recreates the table's secondary indexes. The primary one is already part of CREATE TABLE,
    // and an index without plain fields as its key gets a warning instead, which does not fail the
    // table.
    void CreateIndexes(data::TableSource& source, const MigrationWriter& writer, TableReport& report)
    {
        const auto& columns = writer.Columns();
        for (const data::IndexDef& index : source.Indexes()) {
            if (index.primary)
                continue;
            const std::string label = index.name.empty() ? std::string("(unnamed)") : index.name;
            if (index.fields.empty() || index.computedKey || !index.unusable.empty()) {
                report.warnings.push_back("index " + label + " not created: its key is the expression " +
                                          (index.expression.empty() ? std::string("?") : index.expression));
                continue;
            }
            std::string sql = "CREATE INDEX " +
                              QuotedIdentifier(FreeName(report.name + "_" + index.name, takenIndexNames)) +
                              " ON " + QuotedIdentifier(report.name) + " (";
            for (size_t i = 0; i < index.fields.size(); ++i) {
                const size_t field = static_cast<size_t>(index.fields[i]);
                if (field >= columns.size())
                    continue;
                sql += (i > 0 ? "," : "") + QuotedIdentifier(columns[field].name);
                // Collation and direction are given per column in SQLite, so the index-wide
                // settings are repeated for each field.
                if (index.caseInsensitive)
                    sql += " COLLATE NOCASE";
                if (index.descending)
                    sql += " DESC";
            }
            sql += ")";
            database->Exec(sql);
        }
    }

    // Writes one table to a temporary file beside its final name and renames it when complete.
    // Unlike the SQLite target there is no common commit: tables finished earlier keep their files
    // when a later one fails.
    void WriteText(data::TableSource& source, TableReport& report, uint64_t tableBytes, uint64_t bytesBefore)
    {
        const bool csv = options.target == FolderTarget::Csv;
        const std::string fileName = report.name + (csv ? ".csv" : ".jsonl");
        const std::string path = (fs::path(options.into) / fileName).string();
        TablePlan plan = PlanOf(source);
        exporting::MigrationOptions migration;
        migration.format = csv ? exporting::MigrationFormat::Csv : exporting::MigrationFormat::JsonLines;
        if (options.replace)
            RemoveEarlierBlobs(path + ".blobs");
        exporting::OutputFile file;
        if (!file.CreateBeside(path))
            throw IoError("cannot write " + path + ": " + file.Error(), path);
        // Kept for the rename and the unlink below, both of which come after the file is closed.
        const std::string temporary = file.Name();
        exporting::BlobFolder blobs(path + ".blobs", fileName + ".blobs");
        try {
            const bool dbase = source.Info().format == "dBASE";
            MigrationWriter writer(&file, migration, report.name, std::move(plan.columns), plan.primaryKey,
                                   dbase, &blobs);
            writer.Begin();
            const uint64_t total = source.RecordCount();
            for (uint32_t n = 0; source.HasRecord(n); ++n) {
                const uint8_t* record = ReadRecord(source, n, report, total, tableBytes, bytesBefore);
                writer.Record(source, record);
                ++report.recordsWritten;
            }
            writer.End();
            // The binary values are finished and the file closed before the rename, so an error in
            // either still stops the text file from taking its final name.
            blobs.Finish();
            if (!file.Close())
                throw IoError("cannot write " + path + ": " + file.Error(), path);
            if (std::rename(temporary.c_str(), path.c_str()) != 0)
                throw IoError("cannot write " + path + ": " + std::strerror(errno), path);
            const std::string summary = writer.Warnings().Summary();
            if (!summary.empty())
                report.warnings.push_back(summary);
        } catch (...) {
            // A cancel comes through here too. The unfinished text file and its binary values are
            // removed before the exception goes on.
            file.Close();
            ::unlink(temporary.c_str());
            blobs.Discard();
            throw;
        }
    }

    // An earlier run's folder of binary values: its files are named by the run (N-M.bin, SHA256SUMS); a
    // folder holding anything else is left for the writer to refuse.
    static void RemoveEarlierBlobs(const std::string& folder)
    {
        std::error_code ec;
        // symlink_status does not follow links, so a link to a folder is not taken for the folder
        // itself.
        if (!fs::is_directory(fs::symlink_status(folder, ec)))
            return;
        std::vector<fs::path> ours;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            // The first character that is neither a digit nor a hyphen must be the dot of ".bin".
            // In "12-3.bin", 8 characters long, that is position 4 = 8 - 4; in "a1.bin" it is
            // position 0, and the name is rejected.
            const bool bin = name.size() > 4 && name.ends_with(".bin") &&
                             name.find_first_not_of("0123456789-") == name.size() - 4;
            if (!(bin || name == "SHA256SUMS") || !entry.is_regular_file(ec) || entry.is_symlink(ec))
                return;
            ours.push_back(entry.path());
        }
        // Removal starts only after all entries have passed the check, so a folder with one
        // foreign file loses nothing.
        for (const fs::path& path : ours)
            fs::remove(path, ec);
        fs::remove(folder, ec);
    }

    // Runs one table from opening to its report. Errors of the table itself end up in the report
    // and the run continues; a cancel, a failed destination and any IoError of a text target are
    // thrown on and end the run.
    void RunTable(const std::string& fileName, TableReport& report, uint64_t tableBytes, uint64_t bytesBefore)
    {
        report.file = fileName;
        // ORDERS.DB and ORDERS.DBF share the stem ORDERS; the first in sorted order keeps it, and
        // the other is written under a different name and gets a warning.
        report.name = FreeName(fs::path(fileName).stem().string(), takenNames);
        if (report.name != fs::path(fileName).stem().string())
            report.warnings.push_back("written as " + report.name + ": the name " +
                                      fs::path(fileName).stem().string() + " is taken by an earlier table");
        const std::string path = (fs::path(options.folder) / fileName).string();
        data::OpenOptions open;
        bool askedWithoutAnswer = false;
        if (options.passwords) {
            auto ask = options.passwords;
            // Wraps the provider to note whether the last question went unanswered, which tells a
            // table skipped for want of a password from one that failed. The flag is captured by
            // reference and must live as long as the reader.
            open.passwords = [ask, &askedWithoutAnswer](const std::string& table) {
                auto answer = ask(table);
                askedWithoutAnswer = !answer;
                return answer;
            };
        }
        CodePageDecision decision;
        std::unique_ptr<data::TableSource> source;
        try {
            // With false for `always`, a code page named in the table's header wins over the one
            // in the options.
            source = OpenDecided(path, open, options.codePage, false, decision);
        } catch (const std::exception& e) {
            report.error = e.what();
            report.status =
                askedWithoutAnswer ||
                        (!options.passwords && std::string(e.what()).find("Passwort") != std::string::npos)
                    ? "skipped"
                    : "failed";
            return;
        }
        report.codePage = decision.codePage;
        report.codePageSource = decision.source;
        const data::TableInfo& info = source->Info();
        report.recordsInHeader = info.headerRecordCount;
        // The adapters are declared after the source and so destroyed before it, each ahead of the
        // reader it refers to. The memo adapter goes outermost, so it also covers a reader that
        // includes deleted records.
        std::unique_ptr<WithDeletedSource> withDeleted;
        data::TableSource* reader = source.get();
        if (options.includeDeleted) {
            // Tables of other formats fail the cast and are read as they are, without the added
            // field.
            if (auto* dbase = dynamic_cast<data::dbase::DbaseTable*>(source.get())) {
                withDeleted = std::make_unique<WithDeletedSource>(*dbase);
                reader = withDeleted.get();
            }
        }
        std::unique_ptr<MemoSkippingSource> skipping;
        if (options.skipUnreadableMemos) {
            skipping = std::make_unique<MemoSkippingSource>(*reader);
            reader = skipping.get();
        }
        try {
            if (options.target == FolderTarget::Sqlite)
                WriteSqlite(*reader, report, tableBytes, bytesBefore);
            else
                WriteText(*reader, report, tableBytes, bytesBefore);
        } catch (const Abort&) {
            // The handlers are tried in order, so the specific types must stand before
            // std::exception.
            throw;
        } catch (const IoError& e) {
            // The destination failed: nothing further can be written.
            if (e.Path() == options.into || options.target != FolderTarget::Sqlite)
                throw;
            report.status = "failed";
            report.error = e.what();
        } catch (const std::exception& e) {
            report.status = "failed";
            report.error = e.what();
            report.recordsWritten = 0; // the table's rows were rolled back or its file removed
        }
        // These records were written, with NULL in place of the lost values, but they count as
        // rejected as well.
        if (skipping)
            report.rejected += skipping->RecordsHit();
        if (skipping && skipping->Skipped() > 0)
            report.warnings.push_back(std::to_string(skipping->Skipped()) +
                                      " memo or blob values could not be read and are NULL (" +
                                      skipping->FirstError() + ")");
        // The header counts deleted records too, while the reader passes over them: 100 in the
        // header and 97 read gives 3 skipped.
        if (info.format == "dBASE" && report.status == "ok" && report.recordsInHeader > report.recordsRead)
            report.deletedSkipped = report.recordsInHeader - report.recordsRead;
        if (report.status == "ok") {
            try {
                reader->VerifyRecordCount();
            } catch (const std::exception& e) {
                // A count that does not agree is only a warning; the records already written stay.
                report.warnings.push_back(e.what());
            }
        }
        // A table with 100 records read and 98 inserted is reported as failed, yet its 98 rows
        // remain in the database.
        if (report.status == "ok" && report.recordsWritten < report.recordsRead) {
            report.status = "failed";
            report.error =
                std::to_string(report.recordsRead - report.recordsWritten) + " records were not written";
        }
    }
};

} // namespace

// Lists the table files directly in the folder, without subfolders. The order of a directory
// listing is unspecified, so the names are sorted to give each run the same order and the same
// choice of names. A folder that cannot be opened gives an empty list.
std::vector<std::string> FolderTables(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && IsTableFile(entry.path()))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Refuses a run before anything is written. The destination is examined without following links,
// so a symbolic link is refused even with --replace, whether it points to a file or a folder.
void CheckFolderDestination(const FolderOptions& options)
{
    std::error_code ec;
    if (!fs::is_directory(options.folder, ec))
        throw Error("the folder of tables " + options.folder + " is not a folder");
    const fs::file_status status = fs::symlink_status(options.into, ec);
    if (options.target == FolderTarget::Sqlite) {
        if (fs::exists(status) && !options.replace)
            throw Error(options.into + " exists; give --replace to replace it");
        if (fs::exists(status) && !fs::is_regular_file(status))
            throw Error(options.into + " is not a database file");
        return;
    }
    if (fs::exists(status) && !fs::is_directory(status))
        throw Error(options.into + " is not a folder");
    if (fs::exists(status) && !FolderIsEmpty(options.into) && !options.replace)
        throw Error("the folder " + options.into + " is not empty; give --replace to write into it");
}

FolderReport MigrateFolder(const FolderOptions& options)
{
    CheckFolderDestination(options);
    const std::vector<std::string> names = FolderTables(options.folder);
    if (options.target != FolderTarget::Sqlite) {
        std::error_code ec;
        fs::create_directories(options.into, ec);
        if (ec)
            throw IoError("cannot make the folder " + options.into + ": " + ec.message(), options.into);
    }
    Runner runner{options, {}, {}, {}, nullptr};
    runner.progress.tableCount = names.size();
    std::vector<uint64_t> sizes;
    for (const std::string& name : names) {
        std::error_code ec;
        const uint64_t size = fs::file_size(fs::path(options.folder) / name, ec);
        // A size that cannot be read counts as 0 and affects only progress; if the table cannot be
        // opened either, RunTable reports that.
        sizes.push_back(ec ? 0 : size);
        runner.progress.bytesTotal += sizes.back();
    }
    if (options.target == FolderTarget::Sqlite)
        runner.database = std::make_unique<Database>(options.into);
    FolderReport report;
    uint64_t bytesBefore = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        TableReport table;
        runner.RunTable(names[i], table, sizes[i], bytesBefore);
        report.ok = report.ok && table.status == "ok";
        report.tables.push_back(std::move(table));
        // The table's full size is added whatever its outcome, which replaces the estimate made by
        // Step and brings bytesDone to bytesTotal after the last table.
        bytesBefore += sizes[i];
        runner.progress.tablesDone = i + 1;
        runner.progress.bytesDone = bytesBefore;
        if (options.progress)
            options.progress(runner.progress);
    }
    // Runs even when some tables failed: those were rolled back on their own, and the rest are
    // worth keeping. An exception skips this line, and the Database destructor then removes the
    // temporary file.
    if (runner.database)
        runner.database->Commit();
    return report;
}

} // namespace tabwell::migrate
