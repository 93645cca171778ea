// The media of a container image read through one of the libyal libraries
// (libewf, libvhdi, libqcow, libvmdk), which share one shape of handle:
// open, media size, read at an offset, close, and errors as text. Their
// handles are not made to be read from several threads at once, so reads
// take turns. Included only by the file of each library, which names its
// calls in a `library` struct: LIBYAL_CALLS(libqcow, file) names the types
// `handle` and `error` and the functions initialize, free, close,
// get_media_size, error_sprint and error_free; the struct adds
// read_buffer_at_offset and `bool open(handle*, path, error**)`, which opens
// the image for reading.
#pragma once

#include "platform/device_bytes.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>

#define LIBYAL_CALLS(prefix, object)                                                     \
    using handle = prefix##_##object##_t;                                                \
    using error = prefix##_error_t;                                                      \
    static constexpr auto initialize = prefix##_##object##_initialize;                   \
    static constexpr auto free = prefix##_##object##_free;                               \
    static constexpr auto close = prefix##_##object##_close;                             \
    static constexpr auto get_media_size = prefix##_##object##_get_media_size;           \
    static constexpr auto error_sprint = prefix##_error_sprint;                          \
    static constexpr auto error_free = prefix##_error_free;

namespace platform {

template <class library>
class libyal_bytes final : public device_bytes {
public:
    using handle = typename library::handle;
    using error = typename library::error;

    // The image at `path` opened for reading, as `kind` ("EnCase image")
    // says in a refusal.
    static opened_bytes open(const std::string& path, const std::string& kind, uint32_t sector_size)
    {
        handle* h = nullptr;
        error* e = nullptr;
        uint64_t media_size = 0;
        if (library::initialize(&h, &e) == 1 && library::open(h, path, &e) &&
            library::get_media_size(h, &media_size, &e) == 1)
            return {std::unique_ptr<libyal_bytes>(new libyal_bytes(h, media_size, sector_size)), 0, {}};
        const std::string why = "cannot open " + path + " as " + kind + ": " + message(e);
        if (h)
            library::free(&h, nullptr);
        return {nullptr, EINVAL, why};
    }

    ~libyal_bytes() override
    {
        library::close(handle_, nullptr);
        library::free(&handle_, nullptr);
    }
    libyal_bytes(const libyal_bytes&) = delete;
    libyal_bytes& operator=(const libyal_bytes&) = delete;

    bool read_some(uint64_t offset, void* buffer, size_t length, size_t& done) override
    {
        done = 0;
        const size_t within = offset < size_ ? size_t(std::min<uint64_t>(length, size_ - offset)) : 0;
        const std::lock_guard<std::mutex> lock(reading_);
        while (done < within) {
            const auto n = library::read_buffer_at_offset(handle_, static_cast<char*>(buffer) + done,
                                                          within - done, off64_t(offset + done), nullptr);
            if (n <= 0) {
                errno = EIO;
                return false;
            }
            done += size_t(n);
        }
        return true;
    }
    // A container image is never written.
    bool write(uint64_t, const void*, size_t, size_t& done) override
    {
        done = 0;
        errno = EROFS;
        return false;
    }
    uint64_t size() const override { return size_; }
    uint32_t sector_size() const override { return sector_size_; }

private:
    libyal_bytes(handle* h, uint64_t size, uint32_t sector_size)
        : handle_(h), size_(size), sector_size_(sector_size) {}

    // The library's last word on what failed, which its error text puts last.
    static std::string message(error* e)
    {
        if (!e)
            return "unknown error";
        char text[1024] = {};
        library::error_sprint(e, text, sizeof text);
        library::error_free(&e);
        std::string said = text;
        while (!said.empty() && (said.back() == '\n' || said.back() == '.'))
            said.pop_back();
        return said;
    }

    handle* handle_;
    uint64_t size_;
    uint32_t sector_size_;
    std::mutex reading_;
};

} // namespace platform
