#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tabwell {

// What kind of failure an Error stands for; lets callers react without parsing messages.
enum class ErrorCode
{
    General,
    Io,
    Format,
    Engine,
    Conversion,
    LineTooLong,
};

// The one base of every error the user may see; what() is the message exactly as shown.
class Error : public std::runtime_error
{
public:
    explicit Error(const std::string& message, ErrorCode code = ErrorCode::General)
        : std::runtime_error(message), m_code(code)
    {
    }
    ErrorCode Code() const { return m_code; }

private:
    ErrorCode m_code;
};

// A file could not be opened, read or written: the path and the system's text.
class IoError : public Error
{
public:
    IoError(const std::string& message, std::string path)
        : Error(message, ErrorCode::Io), m_path(std::move(path))
    {
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A file's contents break its format: the file, the byte offset and what is wrong.
class FormatError : public Error
{
public:
    FormatError(std::string file, uint64_t offset, const std::string& what);
    const std::string& File() const { return m_file; }
    uint64_t Offset() const { return m_offset; }

private:
    std::string m_file;
    uint64_t m_offset;
};

// The table interface refused an operation; the message is one of the platform's German texts.
class EngineError : public Error
{
public:
    explicit EngineError(const std::string& message) : Error(message, ErrorCode::Engine) {}
};

// A text that a type cannot take ("'abc' ist kein gültiger Integerwert").
class ConversionError : public Error
{
public:
    explicit ConversionError(const std::string& message) : Error(message, ErrorCode::Conversion) {}
};

// Ends an operation silently: the user has been told already or has refused. Never shown.
class Abort
{
public:
    Abort() = default;
};

} // namespace tabwell
