/*
 * Asks the system for device and inode, by path or by open descriptor, and gives nothing when the
 * call fails. Both ways share one conversion, so their results can be compared with each other.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace tabwell::platform {

namespace {

FileIdentity FromStat(const struct stat& st)
{
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

} // namespace

std::optional<FileIdentity> FileIdentity::Of(const std::string& path)
{
    struct stat st
    {
    };
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FromStat(st);
}

std::optional<FileIdentity> FileIdentity::OfDescriptor(int fd)
{
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return FromStat(st);
}

} // namespace tabwell::platform
