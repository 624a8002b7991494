#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tabwell::platform {

// Which file a path or a descriptor reaches: its device and inode, after following links, so two names
// of one file (a link, a hard link, another spelling of the folder) compare equal.
struct FileIdentity
{
    uint64_t device = 0;
    uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;

    // Nothing when the path reaches no file.
    static std::optional<FileIdentity> Of(const std::string& path);
    static std::optional<FileIdentity> OfDescriptor(int fd);
};

} // namespace tabwell::platform
