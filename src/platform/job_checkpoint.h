// Where a long job stands, kept in a file while it runs, so that a job
// stopped, killed or cut off by a power loss goes on from there when run
// again, doing at most the last few seconds again. The file: "ZORVSTAT", the
// job's kind (16 bytes, NUL-padded), the version of the job's own layout and
// the count of its records (little-endian 32 and 64 bits), then the records'
// bytes. It is replaced in one step, never torn.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct job_state {
    uint32_t version = 0;
    uint64_t count = 0;
    std::string records;
};

class job_checkpoint {
public:
    // The state of jobs of `kind` whose layout is at `version`, at `path`.
    job_checkpoint(std::string path, std::string kind, uint32_t version);

    const std::string& path() const { return path_; }
    // The state an earlier run kept: none when there is no file yet (error
    // left empty) or when it cannot be used (error set: unreadable, not a
    // state of this kind, or of a later version than this program knows).
    std::optional<job_state> load(std::string& error) const;
    // A few seconds have passed since the last save.
    bool due() const;
    // Keeps `state` (the version is this checkpoint's); empty, or why not.
    std::string save(uint64_t count, const std::string& records);

private:
    using clock = std::chrono::steady_clock;

    std::string path_;
    std::string kind_;
    uint32_t version_;
    clock::time_point saved_at_ = clock::now();
};

} // namespace platform
