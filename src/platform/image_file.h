// The file a disk is copied into: as long as the disk, and written only
// where the disk holds more than zeros, so that it stays sparse and what was
// never read stays zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class image_file {
public:
    // The file at `path`, created when missing, emptied first when
    // `empty_first`, and sized to `size`; null with `error` set when it
    // cannot be.
    static std::unique_ptr<image_file> open(const std::string& path, uint64_t size, bool empty_first,
                                            std::string& error);
    ~image_file();
    image_file(const image_file&) = delete;
    image_file& operator=(const image_file&) = delete;

    // Writes the pages of the bytes at `offset` that are not all zeros.
    // Empty, or why it failed.
    std::string write(uint64_t offset, const uint8_t* bytes, size_t length);
    // What was written reaches the medium. Empty, or why it did not.
    std::string flush();

private:
    image_file(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    std::string write_through(uint64_t offset, const uint8_t* bytes, size_t length);

    int fd_;
    std::string path_;
};

} // namespace platform
