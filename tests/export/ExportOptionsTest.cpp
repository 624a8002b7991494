#include "export/ExportOptions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <string>

namespace tabwell::exporting {
namespace {

// Every choice comes back from its own name, in any ASCII case; an unknown name is refused and leaves the
// choice as it was.
template <typename E>
void ExpectNamesRoundTrip(std::string_view (*name)(E), bool (*fromName)(std::string_view, E&),
                          std::initializer_list<E> values)
{
    for (E value : values) {
        std::string text(name(value));
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (E start : values) {
            E parsed = start;
            EXPECT_TRUE(fromName(name(value), parsed)) << name(value);
            EXPECT_EQ(parsed, value) << name(value);
            parsed = start;
            EXPECT_TRUE(fromName(text, parsed)) << text;
            EXPECT_EQ(parsed, value) << text;
        }
        E kept = value;
        EXPECT_FALSE(fromName("none-such", kept));
        EXPECT_EQ(kept, value);
    }
}

TEST(ExportOptions, ChoiceNamesRoundTrip)
{
    ExpectNamesRoundTrip(&MigrationFormatName, &MigrationFormatFromName,
                         {MigrationFormat::Csv, MigrationFormat::JsonLines, MigrationFormat::Sql});
    ExpectNamesRoundTrip(&BlobPlacementName, &BlobPlacementFromName,
                         {BlobPlacement::SideFiles, BlobPlacement::Inline});
    ExpectNamesRoundTrip(&SqlDialectName, &SqlDialectFromName, {SqlDialect::Sqlite, SqlDialect::PostgreSql});
    // The names stored in export sets written so far.
    EXPECT_EQ(MigrationFormatName(MigrationFormat::JsonLines), "jsonl");
    EXPECT_EQ(BlobPlacementName(BlobPlacement::SideFiles), "files");
    EXPECT_EQ(SqlDialectName(SqlDialect::PostgreSql), "postgresql");
}

} // namespace
} // namespace tabwell::exporting
