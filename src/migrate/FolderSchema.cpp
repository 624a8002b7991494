/*
 * Builds the texts that describe a folder's tables: the schema as JSON and SQL, and the report of
 * a run as JSON or terminal lines. WriteSchema names each table file through FreeName, opens it,
 * turns it into columns and a key with PlanOf, and lets a MigrationWriter supply the column types.
 * Both schema texts grow side by side in memory and go to disk only after the last table. A table
 * that cannot be opened becomes a JSON entry with its error, while trouble with the output folder
 * or files raises. The report functions only format the FolderReport they are given, and open no
 * table.
 */
#include "migrate/FolderSchema.h"

#include "data/FieldKind.h"
#include "export/MigrationValues.h"
#include "export/OutputFile.h"
#include "migrate/CodePageDetection.h"
#include "migrate/FolderMigration.h"
#include "platform/Error.h"
#include "platform/Strings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace tabwell::migrate {

namespace fs = std::filesystem;
using exporting::MigrationWriter;

// Takes the fields in source order without leaving one out, so a position in plan.columns is also
// the field number. That lets the field numbers of an index serve directly as positions in
// primaryKey.
TablePlan PlanOf(data::TableSource& source)
{
    TablePlan plan;
    const bool dbase = source.Info().format == "dBASE";
    const auto& fields = source.Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        MigrationWriter::Column column;
        column.name = fields[i].name;
        column.column = static_cast<int>(i);
        column.def = fields[i];
        column.kind = exporting::MigrationKindOf(fields[i], dbase);
        plan.columns.push_back(std::move(column));
    }
    for (const data::IndexDef& index : source.Indexes()) {
        if (!index.primary)
            continue;
        // Key order is kept as the index lists it. The sign is tested before the cast, so a
        // negative or too large field number is dropped rather than used as a position: with 3
        // columns, only 0 to 2 pass.
        for (int field : index.fields) {
            if (field >= 0 && static_cast<size_t>(field) < plan.columns.size())
                plan.primaryKey.push_back(static_cast<size_t>(field));
        }
        // The first primary index decides the key; a table without one leaves primaryKey empty.
        break;
    }
    return plan;
}

// The number is put after the original name and not after the last attempt: with "Orders" and
// "orders_2" taken, "ORDERS" tries "ORDERS_2" and then becomes "ORDERS_3". Results depend on the
// order of the calls, and names are unique only among those that share the same list.
std::string FreeName(const std::string& name, std::vector<std::string>& taken)
{
    auto isTaken = [&](const std::string& candidate) {
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& t) {
            return platform::EqualsIgnoreAsciiCase(t, candidate);
        });
    };
    std::string chosen = name;
    for (int n = 2; isTaken(chosen); ++n)
        chosen = name + "_" + std::to_string(n);
    taken.push_back(chosen);
    return chosen;
}

// Names are quoted without exception, so spaces and SQL keywords need no test. The name a"b comes
// out as "a""b". A NUL is dropped because it would end the statement early for a reader that takes
// it as a C string.
std::string QuotedIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out.push_back('"');
        if (c != '\0')
            out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// Bytes from 0x80 up pass through unchanged, so the result is valid UTF-8 only if the text is.
std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    for (char ch : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test for
        // control characters below; the unsigned form prevents that.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
    return out;
}

void WriteSchema(const std::string& folder, const std::string& into, int codePage,
                 const data::PasswordProvider& passwords, exporting::SqlDialect dialect)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw Error("the folder of tables " + folder + " is not a folder");
    fs::create_directories(into, ec);
    // The error code is tested, not the return value, because create_directories returns false
    // without an error for a folder that is already there.
    if (ec)
        throw IoError("cannot make the folder " + into + ": " + ec.message(), into);
    std::string json = "{\"tables\":[";
    std::string sql;
    std::vector<std::string> taken;
    // Kept for the whole run rather than per table, because SQLite wants index names unique in the
    // database, not just in their table.
    std::vector<std::string> takenIndexes;
    bool first = true;
    for (const std::string& file : FolderTables(folder)) {
        // The name is taken before the table is opened, so a table that fails still holds its name
        // and the names of later tables do not depend on whether it could be read.
        const std::string name = FreeName(fs::path(file).stem().string(), taken);
        data::OpenOptions open;
        open.passwords = passwords;
        CodePageDecision decision;
        std::unique_ptr<data::TableSource> source;
        try {
            source = OpenDecided((fs::path(folder) / file).string(), open, codePage, false, decision);
        } catch (const std::exception& e) {
            // Such a table appears in schema.json only; schema.sql gets no statement for it. The
            // std::string around the separator is needed because two character literals cannot be
            // added.
            json += std::string(first ? "" : ",") + "{\"file\":" + JsonString(file) +
                    ",\"name\":" + JsonString(name) + ",\"error\":" + JsonString(e.what()) + "}";
            first = false;
            continue;
        }
        TablePlan plan = PlanOf(*source);
        // The writer is built only to be asked for its columns and their SQL types. This file
        // object satisfies its constructor and is never opened here.
        exporting::OutputFile unused;
        exporting::MigrationOptions migration;
        migration.format = exporting::MigrationFormat::Sql;
        migration.dialect = dialect;
        MigrationWriter writer(&unused, migration, name, plan.columns, plan.primaryKey,
                               source->Info().format == "dBASE", nullptr);
        // Names are read from the writer's columns from here on, while primaryKey and the index
        // fields still count positions in the plan, so both must keep the same order.
        const auto& columns = writer.Columns();
        json += std::string(first ? "" : ",") + "{\"file\":" + JsonString(file) +
                ",\"name\":" + JsonString(name) + ",\"code_page\":" + std::to_string(decision.codePage) +
                ",\"code_page_source\":" + JsonString(CodePageSourceName(decision.source)) + ",\"fields\":[";
        first = false;
        sql += "CREATE TABLE " + QuotedIdentifier(name) + " (";
        for (size_t i = 0; i < columns.size(); ++i) {
            const data::FieldDef& def = columns[i].def;
            json += std::string(i > 0 ? "," : "") + "{\"name\":" + JsonString(columns[i].name) +
                    ",\"kind\":" + JsonString(std::string(data::FieldKindName(def.kind))) +
                    ",\"type\":" + JsonString(std::string(1, def.typeChar)) +
                    ",\"size\":" + std::to_string(def.size) +
                    ",\"decimals\":" + std::to_string(def.decimals) +
                    ",\"sql_type\":" + JsonString(writer.ColumnType(i)) + "}";
            sql +=
                (i > 0 ? ",\n  " : "\n  ") + QuotedIdentifier(columns[i].name) + " " + writer.ColumnType(i);
        }
        json += "],\"primary_key\":[";
        // A table without a key gets an empty array in the JSON and no clause in the SQL, as an
        // empty PRIMARY KEY () is not valid.
        if (!plan.primaryKey.empty()) {
            sql += ",\n  PRIMARY KEY (";
            for (size_t i = 0; i < plan.primaryKey.size(); ++i) {
                json += std::string(i > 0 ? "," : "") + JsonString(columns[plan.primaryKey[i]].name);
                sql += (i > 0 ? "," : "") + QuotedIdentifier(columns[plan.primaryKey[i]].name);
            }
            sql += ")";
        }
        sql += "\n);\n";
        json += "],\"indexes\":[";
        bool firstIndex = true;
        for (const data::IndexDef& index : source->Indexes()) {
            // The primary index is already covered by primary_key above.
            if (index.primary)
                continue;
            json += std::string(firstIndex ? "" : ",") + "{\"name\":" + JsonString(index.name);
            firstIndex = false;
            // Only an index over plain fields can be written as CREATE INDEX. One with a computed
            // key, without fields or marked unusable is described in the JSON by its expression
            // and left out of the SQL.
            const bool ofFields = !index.fields.empty() && !index.computedKey && index.unusable.empty();
            if (ofFields) {
                json += ",\"fields\":[";
                std::string cols;
                for (size_t i = 0; i < index.fields.size(); ++i) {
                    const size_t field = static_cast<size_t>(index.fields[i]);
                    if (field >= columns.size())
                        continue;
                    json += std::string(i > 0 ? "," : "") + JsonString(columns[field].name);
                    // SQLite wants COLLATE before DESC. In another dialect the SQL says nothing of
                    // case, and only case_insensitive in the JSON records it.
                    cols +=
                        (cols.empty() ? "" : ",") + QuotedIdentifier(columns[field].name) +
                        (index.caseInsensitive && dialect == exporting::SqlDialect::Sqlite ? " COLLATE NOCASE"
                                                                                           : "") +
                        (index.descending ? " DESC" : "");
                }
                json += "]";
                // The table name goes in front because different tables often use the same index
                // name: BYDATE of ORDERS becomes ORDERS_BYDATE.
                sql += "CREATE INDEX " + QuotedIdentifier(FreeName(name + "_" + index.name, takenIndexes)) +
                       " ON " + QuotedIdentifier(name) + " (" + cols + ");\n";
            } else {
                json += ",\"expression\":" + JsonString(index.expression);
            }
            json += std::string(",\"descending\":") + (index.descending ? "true" : "false") +
                    ",\"case_insensitive\":" + (index.caseInsensitive ? "true" : "false") + "}";
        }
        json += "]}";
    }
    json += "]}\n";
    for (const auto& [fileName, text] : {std::pair<std::string, std::string>{"schema.json", json},
                                         std::pair<std::string, std::string>{"schema.sql", sql}}) {
        const std::string path = (fs::path(into) / fileName).string();
        exporting::OutputFile out;
        if (!out.CreateBeside(path))
            throw IoError("cannot write " + path + ": " + out.Error(), path);
        // Kept because the rename and the clean-up below need the name after the file is closed.
        const std::string temporary = out.Name();
        out.Write(text);
        // The rename runs only after a successful Close, so an incomplete file does not replace an
        // earlier one. The temporary file lies in the same folder, which lets rename replace the
        // target in one step; on either failure it is removed.
        if (!out.Close() || std::rename(temporary.c_str(), path.c_str()) != 0) {
            ::unlink(temporary.c_str());
            throw IoError("cannot write " + path, path);
        }
    }
}

std::string ReportJson(const FolderReport& report)
{
    std::string out = "{\"tables\":[";
    for (size_t i = 0; i < report.tables.size(); ++i) {
        const TableReport& t = report.tables[i];
        if (i > 0)
            out += ",";
        out +=
            "{\"file\":" + JsonString(t.file) + ",\"name\":" + JsonString(t.name) +
            ",\"status\":" + JsonString(t.status) +
            ",\"records_in_header\":" + std::to_string(t.recordsInHeader) +
            ",\"records_read\":" + std::to_string(t.recordsRead) +
            ",\"records_written\":" + std::to_string(t.recordsWritten) +
            ",\"deleted_skipped\":" + std::to_string(t.deletedSkipped) +
            ",\"rejected\":" + std::to_string(t.rejected) + ",\"code_page\":" + std::to_string(t.codePage) +
            ",\"code_page_source\":" + JsonString(CodePageSourceName(t.codePageSource)) + ",\"warnings\":[";
        for (size_t w = 0; w < t.warnings.size(); ++w)
            out += (w > 0 ? "," : "") + JsonString(t.warnings[w]);
        out += "]";
        // The error key is present only when there is an error text, so a reader must not expect
        // it in each entry.
        if (!t.error.empty())
            out += ",\"error\":" + JsonString(t.error);
        out += "}";
    }
    // The overall result is taken from the report as it stands, not worked out from the status of
    // the tables.
    out += std::string("],\"ok\":") + (report.ok ? "true" : "false") + "}\n";
    return out;
}

std::string ReportText(const FolderReport& report)
{
    std::string out;
    size_t ok = 0;
    uint64_t written = 0;
    for (const TableReport& t : report.tables) {
        std::string line = t.file + ": " + t.status;
        // A skipped table from which nothing was read shows no counts, since "0 of 0" would look
        // like an empty table.
        if (t.status != "skipped" || t.recordsRead > 0)
            line += ", " + std::to_string(t.recordsWritten) + " of " + std::to_string(t.recordsRead) +
                    " records written";
        if (t.codePage != 0)
            line += ", code page " + std::to_string(t.codePage) + " (" +
                    CodePageSourceName(t.codePageSource) + ")";
        // The written name is shown only where it differs from the file's stem: orders.db written
        // as orders_2 adds ", as orders_2".
        if (t.name != fs::path(t.file).stem().string())
            line += ", as " + t.name;
        for (const std::string& w : t.warnings)
            line += "; " + w;
        if (!t.error.empty())
            line += "; " + t.error;
        // Warnings and errors may hold line breaks; blanking them after the line is joined keeps
        // one line a table.
        for (char& c : line) {
            if (c == '\n' || c == '\r')
                c = ' ';
        }
        out += line + "\n";
        ok += t.status == "ok" ? 1 : 0;
        // Records of failed tables count here too, while the table count above takes only those
        // with status "ok".
        written += t.recordsWritten;
    }
    out += "total: " + std::to_string(ok) + " of " + std::to_string(report.tables.size()) + " tables, " +
           std::to_string(written) + " records written\n";
    return out;
}

} // namespace tabwell::migrate
