// The INI profile reader over one file's bytes: every section and key is read in every way, then a held
// series of writes is committed and the file read afresh. A value written to a key must read back as it was
// written, in the section it went to and in a new one; the reads of other keys must not raise.
#include "FuzzFiles.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Strings.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tabwell::platform::IniFile;

void ReadEverything(const IniFile& ini)
{
    for (const std::string& section : ini.ReadSections()) {
        ini.SectionExists(section);
        for (const std::string& key : ini.ReadSection(section)) {
            ini.ValueExists(section, key);
            ini.ReadString(section, key, "default");
            ini.ReadInteger(section, key, -1);
            ini.ReadBool(section, key, false);
        }
    }
}

// A value the file can hold: one line of valid UTF-8 without NUL.
bool Writable(std::string_view value)
{
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos &&
           tabwell::platform::IsValidUtf8(value);
}

void ExpectValue(const IniFile& ini, const std::string& section, const std::string& key,
                 const std::string& value)
{
    if (ini.ReadString(section, key, "\x01missing") != value)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The value that is written back: the last line of the input, cut to a length that keeps runs short.
    const size_t lineStart = input.find_last_of('\n');
    std::string value(input.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1, 64));
    if (!Writable(value))
        value = "value";

    const std::string path =
        tabwell::fuzz::WriteScratchFile(tabwell::fuzz::ScratchFolder() / "fuzz.ini", input);
    try {
        IniFile ini(path);
        ReadEverything(ini);

        const std::vector<std::string> sections = ini.ReadSections();
        // A key the file already holds is rewritten in place, so it must read back whatever its name.
        const std::string section = sections.empty() ? std::string() : sections.front();
        const std::vector<std::string> keys =
            sections.empty() ? std::vector<std::string>() : ini.ReadSection(section);
        const bool plainName = !keys.empty();
        const std::string key = plainName ? keys.front() : std::string();

        ini.Hold();
        if (plainName)
            ini.WriteString(section, key, value);
        ini.WriteString("FuzzWritten", "Value", value);
        ini.WriteInteger("FuzzWritten", "Number", -123456789);
        ini.WriteBool("FuzzWritten", "Flag", true);
        if (plainName)
            ExpectValue(ini, section, key, value);
        ini.Commit();

        IniFile again(path);
        ReadEverything(again);
        if (plainName)
            ExpectValue(again, section, key, value);
        ExpectValue(again, "FuzzWritten", "Value", value);
        if (again.ReadInteger("FuzzWritten", "Number", 0) != -123456789 ||
            !again.ReadBool("FuzzWritten", "Flag", false))
            std::abort();

        again.DeleteKey("FuzzWritten", "Flag");
        if (again.ValueExists("FuzzWritten", "Flag"))
            std::abort();
        if (!sections.empty()) {
            again.EraseSection(sections.back());
            again.ReadSections();
        }
    } catch (const tabwell::Error&) {
        // a file the program cannot write back is reported, not a fault
    }
    return 0;
}
