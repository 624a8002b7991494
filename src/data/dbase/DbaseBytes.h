#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tabwell::data::dbase {

// The bytes of one file of a table, with the name messages give for it. The reader never owns them; whoever
// hands them over keeps them alive as long as the reader.
struct FileBytes
{
    std::string name;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Looks up a companion file of the table by extension (".DBT", ".FPT", ".MDX", ".NDX"); none when absent.
using CompanionProvider = std::function<std::optional<FileBytes>(const std::string& extension)>;

} // namespace tabwell::data::dbase
