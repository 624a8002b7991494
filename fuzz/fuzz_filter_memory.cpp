// The filter memory over one filter.dat: the first line of the input is the key asked for, the rest the
// file. Every record is read in memory, then the key is loaded and saved through the user directory as the
// program does it. A saved value must load back (cut as the file stores it), and a file of whole records must
// stay one (a torn tail that the search never reached is kept as it was).
#include "filter/FilterFile.h"
#include "filter/FilterMemory.h"
#include "FuzzFiles.h"
#include "platform/Error.h"
#include "platform/MessageService.h"
#include "platform/Strings.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

class QuietMessages : public tabwell::platform::MessageService
{
public:
    void Error(const std::string&) override {}
    void Information(const std::string&) override {}
    void Message(const std::string&) override {}
    tabwell::platform::MessageButton
    Confirm(const std::string&, const std::vector<tabwell::platform::MessageButton>& buttons) override
    {
        return buttons.empty() ? tabwell::platform::MessageButton::Ok : buttons.front();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tabwell::filter;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string key(input.substr(0, newline));
    const std::string_view bytes =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    // Every record, in memory.
    FilterFile file;
    file.bytes.assign(bytes);
    FilterRecord record;
    try {
        while (FindFilterRecord("\x01no such key", file, record) == 0)
            ++file.position;
        file.position = 0;
        FindFilterRecord(key, file, record);
    } catch (const tabwell::IoError&) {
        // an incomplete last record
    }

    // Through the user directory, as the program loads and saves.
    const std::filesystem::path dataDir = tabwell::fuzz::ScratchFolder() / "data";
    const std::filesystem::path dat =
        dataDir / "USER" / (std::to_string(kUserNumber) + ".~~~") / kFilterFileName;
    tabwell::fuzz::WriteScratchFile(dat, bytes);
    QuietMessages messages;
    const std::string value = key.empty() ? std::string("Name = 'A'") : key + " > 1";
    try {
        LoadFilter(kUserNumber, dataDir.string(), key, 255, messages);
    } catch (const tabwell::IoError&) {
        return 0; // a damaged file is reported and left alone
    }
    try {
        SaveFilter(kUserNumber, dataDir.string(), key, value, messages);
    } catch (const tabwell::IoError&) {
        std::abort(); // the file read whole, so a write to the scratch folder cannot fail
    }
    std::error_code ec;
    if (bytes.size() % kFilterRecordSize == 0 && std::filesystem::file_size(dat, ec) % kFilterRecordSize != 0)
        std::abort();
    const std::string loaded = LoadFilter(kUserNumber, dataDir.string(), key, 255, messages);
    const std::string stored = StoredFilterText(value);
    // A key or value that is not UTF-8 reads back as Windows-1252, so only UTF-8 texts are compared.
    if (tabwell::platform::IsValidUtf8(key) && tabwell::platform::IsValidUtf8(stored) &&
        loaded != std::string(tabwell::platform::Utf8Left(stored, 255)))
        std::abort();
    return 0;
}
