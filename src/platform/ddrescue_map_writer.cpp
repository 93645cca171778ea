#include "platform/ddrescue_map_writer.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::string failure(const std::string& what, const std::string& path)
{
    return "cannot " + what + " the mapfile " + path + ": " + std::strerror(errno);
}

bool write_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The rename reaches the medium only with the folder that holds it.
bool sync_folder(const std::string& path)
{
    std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

std::string ddrescue_map_text(const std::vector<ddrescue_block>& blocks, const ddrescue_position& current)
{
    std::string text = "# Mapfile. Created by Zorvane\n# current_pos  current_status  current_pass\n";
    char line[80];
    std::snprintf(line, sizeof line, "0x%08" PRIX64 "     %c               %u\n", current.pos, current.status,
                  current.pass);
    text += line;
    text += "#      pos        size  status\n";
    for (const ddrescue_block& b : blocks) {
        std::snprintf(line, sizeof line, "0x%08" PRIX64 "  0x%08" PRIX64 "  %c\n", b.start, b.end - b.start,
                      b.status);
        text += line;
    }
    return text;
}

std::string save_ddrescue_map(const std::string& path, const std::vector<ddrescue_block>& blocks,
                              const ddrescue_position& current)
{
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure("write", temporary);
    const bool written = write_all(fd, ddrescue_map_text(blocks, current)) && ::fsync(fd) == 0;
    const int write_error = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        errno = write_error;
        return failure("write", temporary);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return failure("replace", path);
    if (!sync_folder(path))
        return failure("sync the folder of", path);
    return {};
}

} // namespace platform
