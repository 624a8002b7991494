#pragma once

// Section and key names of the settings file and of export sets. Both files share the keys of the layout
// and the destination, so each name is written once here.
namespace tabwell::app::keys {

inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kTableFields = "TableFields";

inline constexpr const char* kDescription = "Description";
inline constexpr const char* kSourcePath = "Sourcepath";
inline constexpr const char* kFileName = "FileName";
inline constexpr const char* kSaveDir = "SaveDir";
inline constexpr const char* kFields = "Fields";
inline constexpr const char* kColumns = "Columns";
inline constexpr const char* kLines = "Lines";
inline constexpr const char* kSeparator = "Separator";
inline constexpr const char* kExportFileFilter = "ExportFileFilter";
inline constexpr const char* kExportFileMask = "ExportFileMask";
inline constexpr const char* kExportDir = "ExportDir";
inline constexpr const char* kExportFile = "ExportFile";
inline constexpr const char* kFieldNames = "FieldNames";
inline constexpr const char* kIndexName = "IndexName";
inline constexpr const char* kRangeBegin1 = "RangeBegin1";
inline constexpr const char* kRangeBegin2 = "RangeBegin2";
inline constexpr const char* kRangeEnd1 = "RangeEnd1";
inline constexpr const char* kRangeEnd2 = "RangeEnd2";
inline constexpr const char* kRangeActive = "RangeActive";
// Written only for export sets of a migration format (CSV, JSON Lines, SQL); a set without them is a Columns
// or Lines set, and an older reader, which knows none of them, opens such a set as a Columns set.
inline constexpr const char* kMigrationFormat = "MigrationFormat";
inline constexpr const char* kMigrationSeparator = "MigrationSeparator";
inline constexpr const char* kMigrationEncoding = "MigrationEncoding";
inline constexpr const char* kMigrationBlobs = "MigrationBlobs";
inline constexpr const char* kSqlDialect = "SqlDialect";
// The code page the set's table is read in, when the user chose one; older readers ignore it.
inline constexpr const char* kCodePage = "CodePage";

// Row keys of section "TableFields": the prefix followed by the row number, counted from 1.
inline constexpr const char* kFieldPrefix = "Field-";
inline constexpr const char* kSelectionPrefix = "Selection-";
inline constexpr const char* kTypePrefix = "Type-";
inline constexpr const char* kSizePrefix = "Size-";

// Defaults shared by both files.
inline constexpr bool kColumnsDefault = true;
inline constexpr bool kLinesDefault = false;
inline constexpr const char* kSeparatorDefault = ";";
inline constexpr int kExportFileFilterDefault = 0;
inline constexpr const char* kExportFileMaskDefault = "*.TXT";
inline constexpr bool kFieldNamesDefault = false;

} // namespace tabwell::app::keys
