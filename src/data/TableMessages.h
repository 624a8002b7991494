#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The engine's German messages about tables as a whole: opening, moving, indexes, fields and links. The
// messages of one file format are in its own folder, those of changes to a file in WriteMessages.h.
namespace tabwell::data::tablemessages {

inline constexpr const char* kRecordNotFound = "Datensatz nicht gefunden";
inline constexpr const char* kDataSetEmpty = "Operation bei leerer Datenmenge nicht ausführbar";
inline constexpr const char* kNoFileToWrite = "Die Tabelle hat keine Datei, in die geschrieben werden kann";
inline constexpr const char* kFieldIndexOutOfRange = "Feldindex außerhalb des gültigen Bereichs";
inline constexpr const char* kMasterFieldsTooMany =
    "Die Detailtabelle hat weniger Indexfelder als MasterFields nennt";
inline constexpr const char* kCircularLinks = "Zirkuläre Datenverknüpfungen sind nicht erlaubt";

inline std::string NotIndexed(std::string_view field)
{
    return "Feld '" + std::string(field) + "' ist nicht indiziert und kann nicht verändert werden";
}

inline std::string StructureChanged(std::string_view file)
{
    return "Die Struktur der Tabelle " + std::string(file) + " wurde geändert; bitte die Tabelle neu öffnen";
}

// A number entered into an integer field that cannot hold it.
inline std::string ValueOutOfRange(int64_t value, std::string_view field, int64_t low, int64_t high)
{
    return std::to_string(value) + " ist kein gültiger Wert für Feld '" + std::string(field) +
           "'. Erlaubter Bereich ist " + std::to_string(low) + " bis " + std::to_string(high);
}

// An index listed by the table that cannot give an order: why (a damaged index file, for one).
inline std::string IndexUnusable(std::string_view index, std::string_view reason)
{
    return "Index '" + std::string(index) + "' kann nicht verwendet werden: " + std::string(reason);
}

inline std::string KeyExpressionUnsupported(std::string_view index, std::string_view expression)
{
    return IndexUnusable(index,
                         "der Schlüsselausdruck '" + std::string(expression) + "' wird nicht unterstützt");
}

inline std::string UnknownTableType(std::string_view path)
{
    return "Unbekannter Tabellentyp: " + std::string(path);
}

// A checked read of a file's bytes that reaches past its end; what names the part read ("Tabellenkopf").
inline std::string PastEndOfFile(std::string_view what)
{
    return std::string(what) + " reicht über das Dateiende hinaus";
}

} // namespace tabwell::data::tablemessages
