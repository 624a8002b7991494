// The Paradox table, blob and index readers over one input: the table's bytes, then optionally the .MB
// file and index tables, each part separated by the marker below. Every record and field is decoded, then
// the table is walked in every index order the engine computes.
#include "data/paradox/ParadoxTable.h"
#include "platform/Error.h"
#include "WalkOrders.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr std::string_view kMarker = "\n--paradox-part--\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tabwell::data;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (size_t at = input.find(kMarker); at != std::string_view::npos; at = input.find(kMarker)) {
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + kMarker.size());
    }
    parts.push_back(input);
    auto view = [](std::string_view part, const char* name) {
        return ByteView(reinterpret_cast<const uint8_t*>(part.data()), part.size(), name);
    };

    paradox::ParadoxFiles files;
    files.table = view(parts[0], "fuzz.db");
    files.blobName = "fuzz.mb";
    if (parts.size() > 1 && !parts[1].empty())
        files.blob = view(parts[1], "fuzz.mb");
    for (size_t i = 2; i < parts.size(); ++i)
        files.indexes.push_back(view(parts[i], "fuzz.xg0"));
    OpenOptions options;
    options.passwords = [](const std::string&) { return std::optional<std::string>("geheim"); };
    try {
        paradox::ParadoxTable reader(files, options);
        Value value;
        std::string text;
        const auto& fs = tabwell::platform::FormatSettings::German();
        for (uint32_t r = 0; r < reader.RecordCount(); ++r) {
            const uint8_t* record = reader.Record(r);
            for (size_t f = 0; f < reader.Fields().size(); ++f) {
                try {
                    reader.Read(record, static_cast<int>(f), value);
                    text.clear();
                    reader.AppendText(record, static_cast<int>(f), fs, text);
                    reader.IsNull(record, static_cast<int>(f));
                } catch (const tabwell::Error&) {
                }
            }
        }
        tabwell::fuzz::WalkEveryOrder(std::make_unique<paradox::ParadoxTable>(files, options));
    } catch (const tabwell::Error&) {
    }
    return 0;
}
