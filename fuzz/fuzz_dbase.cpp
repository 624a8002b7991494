// The dBASE table, memo and index readers over one input: the .DBF bytes, then optionally the memo file, the
// .MDX and the .NDX, each part separated by the marker below. Every record and field is decoded both ways,
// and the key of every tag whose expression the engine computes is computed for every record. Then the
// table is walked in every index order the engine computes.
#include "data/dbase/DbaseTable.h"
#include "platform/Error.h"
#include "WalkOrders.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr std::string_view kMarker = "\n--dbase-part--\n";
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
    auto part = [&](size_t i, const char* name) -> std::optional<ByteView> {
        if (i >= parts.size() || parts[i].empty())
            return std::nullopt;
        return ByteView(reinterpret_cast<const uint8_t*>(parts[i].data()), parts[i].size(), name);
    };
    dbase::CompanionProvider companions = [&](const std::string& extension) {
        if (extension == ".DBT" || extension == ".FPT")
            return part(1, extension == ".DBT" ? "fuzz.dbt" : "fuzz.fpt");
        return part(extension == ".MDX" ? 2 : 3, extension == ".MDX" ? "fuzz.mdx" : "fuzz.ndx");
    };
    try {
        static const uint8_t kNothing = 0;
        ByteView dbf(parts[0].empty() ? &kNothing : reinterpret_cast<const uint8_t*>(parts[0].data()),
                     parts[0].size(), "fuzz.dbf");
        dbase::DbaseTable table(dbf, companions, OpenOptions{});
        Value value;
        std::string text;
        int fields = static_cast<int>(table.Fields().size());
        for (uint32_t r = 0; r < table.RecordCount(); ++r) {
            const uint8_t* record = table.Record(r);
            for (int f = 0; f < fields; ++f) {
                try {
                    table.Read(record, f, value);
                    text.clear();
                    table.AppendText(record, f, tabwell::platform::FormatSettings::German(), text);
                    table.IsNull(record, f);
                } catch (const tabwell::Error&) {
                    // a damaged memo fails only its own field
                }
            }
            // The keys of the tags whose key expression the engine computes.
            for (const IndexDef& index : table.Indexes()) {
                if (!index.computedKey)
                    continue;
                std::vector<Value> values(index.fields.size());
                try {
                    for (size_t p = 0; p < index.fields.size(); ++p)
                        table.Read(record, index.fields[p], values[p]);
                } catch (const tabwell::Error&) {
                    continue;
                }
                index.computedKey->Compute(values.data(), value);
            }
        }
        tabwell::fuzz::WalkEveryOrder(std::make_unique<dbase::DbaseTable>(dbf, companions, OpenOptions{}));
    } catch (const tabwell::Error&) {
    }
    return 0;
}
