/*
 * Builds the text that describes an open table: general facts first, then a field list in aligned
 * columns, then one line per index. All of it is gathered in one string stream and returned, so
 * nothing is printed here and the caller handles output errors.
 */
#include "cli/InfoReport.h"

#include "data/Table.h"
#include "platform/Strings.h"

#include <algorithm>
#include <sstream>

namespace tabwell::cli {

namespace {

// Width is measured with Utf8Length instead of the byte count, so names with multibyte letters
// keep the columns straight. Text that is already as wide as the column or wider is written whole,
// with no blank after it.
void Pad(std::ostringstream& out, const std::string& text, size_t width)
{
    out << text;
    for (size_t n = platform::Utf8Length(text); n < width; ++n)
        out << ' ';
}

} // namespace

std::string InfoReport(data::Table& table, const char* codePageSource)
{
    const data::TableInfo& info = table.Info();
    std::ostringstream out;
    out << "Table:      " << table.FilePath() << "\n";
    // std::hex stays set on the stream, so without std::dec the code page and the counts below
    // would come out in hexadecimal.
    out << "Format:     " << info.format << " " << info.version << " (version byte 0x" << std::hex
        << info.versionCode << std::dec << ")\n";
    out << "Code page:  " << info.codePage;
    if (codePageSource)
        out << " (" << codePageSource << ")";
    out << "\n";
    if (!info.sortOrderName.empty())
        out << "Sort order: " << info.sortOrderName << "\n";
    const int32_t records = table.RecordCount();
    out << "Records:    " << records << "\n";
    // A dBASE header also counts deleted records, so its figure is shown as plain information. For
    // other formats it is shown only when it disagrees: 120 in the header against 118 records
    // prints the line, 120 against 120 prints nothing.
    if (info.format == "dBASE")
        out << "Records in header (deleted included): " << info.headerRecordCount << "\n";
    else if (static_cast<int64_t>(info.headerRecordCount) != records)
        out << "Records in header: " << info.headerRecordCount << " (differs: the table is damaged)\n";
    if (info.encrypted)
        out << "Encrypted:  yes\n";

    const int count = table.FieldCount();
    // Starts at the length of the heading "Name", so short field names cannot make the column
    // narrower than its title.
    size_t nameWidth = 4;
    for (int i = 0; i < count; ++i)
        nameWidth = std::max(nameWidth, platform::Utf8Length(table.Fields(i).FieldName()));
    out << "Fields:     " << count << "\n";
    out << "  ";
    Pad(out, "Name", nameWidth + 2);
    out << "Type  Size  Kind\n";
    for (int i = 0; i < count; ++i) {
        data::Field& field = table.Fields(i);
        std::string code(data::TypeCode(field.Kind()));
        out << "  ";
        Pad(out, field.FieldName(), nameWidth + 2);
        // Six characters match the headings "Type  " and "Size  " above; a change to one needs the
        // other.
        Pad(out, code.empty() ? "-" : code, 6);
        Pad(out, std::to_string(field.Size()), 6);
        out << data::FieldKindName(field.Kind()) << "\n";
    }

    const auto& indexes = table.IndexDefs();
    out << "Indexes:    " << indexes.size() << "\n";
    for (const data::IndexDef& index : indexes) {
        out << "  " << (index.name.empty() ? std::string("(primary)") : index.name) << "  fields "
            << (index.fieldNames.empty() ? std::string("-") : index.fieldNames);
        // Collects the remarks so that brackets appear only when there is one: a primary, unique
        // index ends in "  (primary, unique)".
        std::string options;
        auto add = [&](const std::string& option) { options += (options.empty() ? "" : ", ") + option; };
        if (index.primary)
            add("primary");
        if (index.unique)
            add("unique");
        if (index.descending)
            add("descending");
        if (index.caseInsensitive)
            add("case-insensitive");
        if (!index.expression.empty())
            add("expression " + index.expression);
        if (!index.forExpression.empty())
            add("for " + index.forExpression);
        // A stated reason takes precedence; the general remark is for an index that is not
        // computable and gives none.
        if (!index.unusable.empty())
            add("unusable: " + index.unusable);
        else if (!index.computable)
            add("order not supported");
        if (!options.empty())
            out << "  (" << options << ")";
        out << "\n";
    }
    return out.str();
}

} // namespace tabwell::cli
