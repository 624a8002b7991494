#pragma once

#include <string>
#include <string_view>

// The engine's German messages for changes a table file cannot take.
namespace tabwell::data::writemessages {

// "Die Tabelle <table> kann nicht geändert werden" and the reason that follows it.
inline std::string CannotChange(std::string_view table, std::string_view reason)
{
    return "Die Tabelle " + std::string(table) + " kann nicht geändert werden" + std::string(reason);
}

inline std::string UnmaintainedIndex(std::string_view table, std::string_view indexFile)
{
    return CannotChange(table, ", weil ihre Indexdatei " + std::string(indexFile) +
                                   " beim Schreiben nicht nachgeführt wird");
}

inline std::string ProtectedTable(std::string_view table)
{
    return "Die Tabelle " + std::string(table) + " ist kennwortgeschützt und kann nicht geändert werden";
}

inline std::string FormatNotWritten(std::string_view table, std::string_view what)
{
    return CannotChange(table, ": " + std::string(what));
}

inline constexpr const char* kFormatNotWritten = "dieses Format wird nicht geschrieben";

inline std::string ReadOnlyFile(std::string_view table)
{
    return "Die Tabelle " + std::string(table) + " ist schreibgeschützt";
}

inline std::string ReadOnlyDirectory(std::string_view table, std::string_view directory)
{
    return CannotChange(table, ", weil das Verzeichnis " + std::string(directory) + " schreibgeschützt ist");
}

inline std::string FieldTypeNotWritten(std::string_view field)
{
    return "Feld '" + std::string(field) + "': dieser Feldtyp kann nicht geschrieben werden";
}

inline std::string ValueTooLarge(std::string_view value, std::string_view field)
{
    return "Der Wert " + std::string(value) + " passt nicht in das Feld '" + std::string(field) + "'";
}

inline std::string MemoFileMissing(std::string_view file)
{
    return "Die Memodatei " + std::string(file) + " fehlt; Memofelder können nicht geschrieben werden";
}

inline std::string RecordMissing()
{
    return "Datensatz nicht gefunden";
}

inline std::string BlockFull(std::string_view table)
{
    return "Die Tabelle " + std::string(table) + " hat keinen Platz für weitere Blöcke";
}

inline constexpr const char* kKeyViolation = "Schlüsselverletzung";

inline std::string ChangedMeanwhile(std::string_view table)
{
    return "Die Tabelle " + std::string(table) +
           " wurde inzwischen von einem anderen Programm geändert; bitte die Daten aktualisieren";
}

} // namespace tabwell::data::writemessages
