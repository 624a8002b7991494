/*
 * Builds the German texts that errors carry, each as a new string from the caller's arguments. The
 * functions keep no state, and the views passed in need to live only for the call. Arguments go in
 * unchanged, without escaping or shortening.
 */
#include "platform/Messages.h"

namespace tabwell::platform::messages {

namespace {

// Adds the quotation marks and the blank, so `after` starts directly with a word: "12x" becomes
// '12x' ist kein gültiger Integerwert.
std::string Quoted(std::string_view text, const char* after)
{
    std::string result = "'";
    result += text;
    result += "' ";
    result += after;
    return result;
}

} // namespace

std::string NotAnInteger(std::string_view text)
{
    return Quoted(text, "ist kein gültiger Integerwert");
}

std::string NotAFloat(std::string_view text)
{
    return Quoted(text, "ist kein gültiger Gleitkommawert");
}

std::string NotADate(std::string_view text)
{
    return Quoted(text, "ist kein gültiges Datum");
}

std::string NotATime(std::string_view text)
{
    return Quoted(text, "ist keine gültige Zeit");
}

std::string NotADateTime(std::string_view text)
{
    return Quoted(text, "ist kein gültiges Datum und Zeit");
}

std::string NotABoolean(std::string_view text)
{
    return Quoted(text, "ist kein gültiger boolescher Wert");
}

std::string FieldNotFound(std::string_view name)
{
    // The view is turned into a string first because + does not join a literal and a string_view.
    return "Feld '" + std::string(name) + "' nicht gefunden";
}

std::string IndexNotFound(std::string_view name)
{
    return "Index '" + std::string(name) + "' nicht gefunden";
}

std::string CannotWriteTo(std::string_view file)
{
    return "Kann nicht nach " + std::string(file) + " schreiben";
}

std::string InvalidFileName(std::string_view file)
{
    return "Ungültiger Dateiname - " + std::string(file);
}

std::string IoErrorCode(int code)
{
    return "I/O-Fehler " + std::to_string(code);
}

std::string IoErrorAt(int code, std::string_view path)
{
    // Builds on IoErrorCode so both texts share their start: 5 and "a.db" give "I/O-Fehler 5:
    // a.db".
    return IoErrorCode(code) + ": " + std::string(path);
}

// The parameters run from file to key, the text from key to file. All three have the same type, so
// the compiler does not notice swapped arguments.
std::string NulInValue(std::string_view file, std::string_view section, std::string_view key)
{
    return "Ungültiges Zeichen (NUL) im Wert von " + std::string(key) + " in Abschnitt [" +
           std::string(section) + "] von " + std::string(file);
}

std::string CannotOpenFile(std::string_view file, std::string_view reason)
{
    std::string result = "Datei " + std::string(file) + " kann nicht geöffnet werden";
    // Without a reason the colon is left out too, so the text does not end in an open ": ".
    if (!reason.empty())
        result += ": " + std::string(reason);
    return result;
}

std::string TableNotFound(std::string_view file)
{
    return "Tabelle " + std::string(file) + " existiert nicht";
}

std::string WrongPassword(std::string_view file)
{
    return "Falsches Passwort für Tabelle " + std::string(file);
}

std::string PasswordRequired(std::string_view file)
{
    return "Tabelle " + std::string(file) + " ist durch ein Passwort geschützt";
}

// The size at opening comes first; swapped arguments would compile and report a file that grew.
// MappedFile passes the bytes read so far as the second when its reading ends early.
std::string FileCutShort(uint64_t openedSize, uint64_t nowSize)
{
    return "Datei wurde während des Lesens gekürzt (beim Öffnen " + std::to_string(openedSize) +
           " Bytes, jetzt " + std::to_string(nowSize) + " Bytes)";
}

} // namespace tabwell::platform::messages
