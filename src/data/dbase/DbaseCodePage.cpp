#include "data/dbase/DbaseCodePage.h"

#include <array>
#include <cctype>
#include <utility>

namespace tabwell::data::dbase {

namespace {
// Language driver bytes as the dBASE and FoxPro drivers write them.
constexpr std::array<std::pair<uint8_t, int>, 65> kDrivers{{
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},   {0x09, 437},   {0x0A, 850},
    {0x0B, 437},  {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},   {0x11, 437},   {0x12, 850},
    {0x13, 932},  {0x14, 850},  {0x15, 437},  {0x16, 850},   {0x17, 865},   {0x18, 437},   {0x19, 437},
    {0x1A, 850},  {0x1B, 437},  {0x1C, 863},  {0x1D, 850},   {0x1F, 852},   {0x22, 852},   {0x23, 852},
    {0x24, 860},  {0x25, 850},  {0x26, 866},  {0x37, 850},   {0x40, 852},   {0x4D, 936},   {0x4E, 949},
    {0x4F, 950},  {0x50, 874},  {0x57, 1252}, {0x58, 1252},  {0x59, 1252},  {0x64, 852},   {0x65, 866},
    {0x66, 865},  {0x67, 861},  {0x6A, 737},  {0x6B, 857},   {0x78, 950},   {0x79, 949},   {0x7A, 936},
    {0x7B, 932},  {0x7C, 874},  {0x7D, 1255}, {0x7E, 1256},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006},
    {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253},  {0xCC, 1257},  {0x6C, 863},   {0x87, 852},
    {0x88, 857},  {0x86, 737},
}};
} // namespace

int CodePageOfLanguageDriver(uint8_t driver)
{
    for (const auto& [id, page] : kDrivers) {
        if (id == driver)
            return page;
    }
    return 0;
}

int CodePageOfDriverName(std::string_view name)
{
    auto upper = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    auto startsWith = [&](std::string_view prefix) {
        if (name.size() < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (upper(name[i]) != prefix[i])
                return false;
        }
        return true;
    };
    if (startsWith("DBWIN") || startsWith("ANSI"))
        return 1252;
    if (startsWith("DBHEBREW"))
        return 1255;
    if (startsWith("FOX") && name.size() >= 3) {
        // FoxPro driver names end in the page family: "FOXDE437", "FOXNOWIN" ...
        if (name.find("WIN") != std::string_view::npos)
            return 1252;
    }
    // "DB437US0", "DB850DE0", "DB866RU0", "FOX...437": the first run of three or four digits.
    for (size_t i = 0; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            continue;
        int value = 0;
        size_t j = i;
        while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j])) && j - i < 4)
            value = value * 10 + (name[j++] - '0');
        if (j - i >= 3)
            return value;
        i = j;
    }
    return 0;
}

} // namespace tabwell::data::dbase
