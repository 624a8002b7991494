#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The platform's own texts, each written once. Where a text takes an argument it is a function.
namespace tabwell::platform::messages {

std::string NotAnInteger(std::string_view text);        // '%s' ist kein gültiger Integerwert
std::string NotAFloat(std::string_view text);           // '%s' ist kein gültiger Gleitkommawert
std::string NotADate(std::string_view text);            // '%s' ist kein gültiges Datum
std::string NotATime(std::string_view text);            // '%s' ist keine gültige Zeit
std::string NotADateTime(std::string_view text);        // '%s' ist kein gültiges Datum und Zeit
std::string NotABoolean(std::string_view text);         // '%s' ist kein gültiger boolescher Wert
std::string FieldNotFound(std::string_view name);       // Feld '%s' nicht gefunden
std::string IndexNotFound(std::string_view name);       // Index '%s' nicht gefunden
std::string CannotWriteTo(std::string_view file);       // Kann nicht nach %s schreiben
std::string InvalidFileName(std::string_view file);     // Ungültiger Dateiname - %s
std::string IoErrorCode(int code);                      // I/O-Fehler %d
std::string IoErrorAt(int code, std::string_view path); // I/O-Fehler %d: path
// A value of an INI file that holds a NUL character, which no text of the file may hold.
std::string NulInValue(std::string_view file, std::string_view section, std::string_view key);
std::string CannotOpenFile(std::string_view file, std::string_view reason);
std::string TableNotFound(std::string_view file);
std::string WrongPassword(std::string_view file);
std::string PasswordRequired(std::string_view file);
// A mapped table file that another program cut short while it was read.
std::string FileCutShort(uint64_t openedSize, uint64_t nowSize);

inline constexpr const char* kDataSetClosed = "Operation bei geschlossener Datenmenge nicht ausführbar";
inline constexpr const char* kDataSetOpen = "Operation bei geöffneter Datenmenge nicht ausführbar";
inline constexpr const char* kIncompatibleTables = "Quell- und Zieltabellen sind inkompatibel";
inline constexpr const char* kNotInKeyEntry = "Datenmenge befindet sich nicht im Editier- oder Einfügemodus";
inline constexpr const char* kNoIndex = "Kein Index aktiv";

} // namespace tabwell::platform::messages
