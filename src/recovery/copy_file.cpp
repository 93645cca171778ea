/*
 * Copies one file to another path byte for byte through the platform's device byte streams, and
 * refuses to copy a file onto itself. It returns 0 on success, and -1 when the source cannot be
 * opened, the two paths are one file, the destination cannot be created, or any read or write
 * fails.
 */
#include "recovery/copy_file.h"

#include "platform/open_bytes.h"

#include <QFile>
#include <QString>

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

namespace device = platform::device;

constexpr uint32_t copy_chunk = 131072;

std::string native_path(const std::wstring& path)
{
    // Converts the wide path to Qt's local 8-bit file name encoding.
    return QFile::encodeName(QString::fromStdWString(path)).toStdString();
}

// Creating the destination truncates it, so a copy onto its own source
// would destroy the file it means to save.
bool same_file(const std::string& a, const std::string& b)
{
    std::error_code error;
    // With the error_code overload, a failure such as a destination that does not exist yet yields
    // false instead of throwing, so the copy goes ahead.
    return std::filesystem::equivalent(a, b, error);
}

bool copy_content(platform::device_bytes& from, platform::device_bytes& to)
{
    std::vector<char> buffer(copy_chunk);
    for (uint64_t at = 0;;) {
        size_t got = 0;
        if (!from.read_some(at, buffer.data(), copy_chunk, got))
            return false;
        // A read that succeeds with no bytes marks the end of the source.
        if (got == 0)
            return true;
        size_t written = 0;
        if (!to.write(at, buffer.data(), got, written) || written != got)
            return false;
        at += got;
    }
}

} // namespace

int copy_file(const std::wstring& source, const std::wstring& destination)
{
    const std::string from_path = native_path(source);
    const std::string to_path = native_path(destination);
    const platform::opened_bytes from = platform::open_bytes(from_path, device::generic_read);
    // The check runs before the destination is opened, because create_always would already have
    // truncated the source.
    if (!from.bytes || same_file(from_path, to_path))
        return -1;
    const platform::opened_bytes to =
        platform::open_bytes(to_path, device::generic_write, device::normal, device::create_always);
    if (!to.bytes)
        return -1;
    return copy_content(*from.bytes, *to.bytes) ? 0 : -1;
}
