// Helpers shared by the test binaries: scratch folders, outside tools,
// image files and the image backend's disk list.
#pragma once

#include "platform/locations.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// A scratch folder removed when the object goes away.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Runs a shell command; returns its exit status (-1 if it could not run).
int run(const std::string& command);
// Runs a shell command and returns what it printed on standard output.
std::string output_of(const std::string& command);
// True when `program` is on the PATH, which in a test process always holds
// the folders Debian keeps its system tools in (/usr/sbin, /sbin).
bool have_program(const std::string& program);
// The first of `programs` that is not installed; empty when all are.
std::string missing_program(std::initializer_list<std::string_view> programs);

// Skips the running test because `what` is not installed, so that a machine
// without an optional tool still runs the rest. Under CI (CI=true), whose
// set-up installs every tool, it fails the test instead: a missing install
// step never passes as skips. From a test body or SetUp:
//     if (!test_support::have_program("sfdisk"))
//         return test_support::skip_missing("sfdisk");
void skip_missing(const std::string& what);
// True when `program`, an outside tool one check of a test needs, is
// installed. Without it that check is left out, said aloud; under CI the
// test fails too (and goes on with its other checks).
bool can_check_with(const std::string& program);

// A file of `size` bytes, sparse and zero.
void make_sparse_file(const std::string& path, uint64_t size);
void write_bytes(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> read_bytes(const std::string& path, uint64_t offset, size_t length);
std::vector<uint8_t> read_file(const std::string& path);
// `text` and a newline as the whole of `file`, as sysfs and udev files hold
// their values; its folders are made first.
void write_line(const std::filesystem::path& file, const std::string& text);

// For its life the calling thread opens files as an ordinary user does: the
// file-mode overrides root has are given up, and taken back after.
class without_file_overrides {
public:
    without_file_overrides();
    ~without_file_overrides();
    without_file_overrides(const without_file_overrides&) = delete;
    without_file_overrides& operator=(const without_file_overrides&) = delete;

private:
    uint32_t saved_effective_ = 0;
};

// A slot of an MBR partition table.
struct table_slot {
    uint8_t status;
    uint8_t type;
    uint32_t start;   // first sector
    uint32_t sectors;
};

// A sector 0 of boot code and disk signature (bytes that are not zero), slot
// k of the table from table[k], the other slots empty, and 55 AA.
std::vector<uint8_t> mbr_sector(const std::vector<table_slot>& table);

// Installs an image backend of these images: entry N is \\.\PhysicalDriveN.
// No images, or only one empty name, installs one without disks.
void use_disks(const std::vector<std::string>& images);

// While it lives, the program's per-user data folder (NTFS log, sector-0
// backups) lies under `data_home`, as XDG_DATA_HOME would put it.
class data_home_at {
public:
    explicit data_home_at(const std::string& data_home);
    ~data_home_at();
    data_home_at(const data_home_at&) = delete;
    data_home_at& operator=(const data_home_at&) = delete;

private:
    platform::user_folders previous_;
};

// The best of `runs` of `work`, in seconds: what it takes when the
// machine's other load leaves it alone. For the benchmarks.
double best_seconds(int runs, const std::function<void()>& work);

// Copies a gzipped file from the test data folder, unpacked, to `to`.
void unpack_test_data(const std::string& gz_name, const std::string& to);

// While it lives, this process cannot make a file longer than `bytes`: a
// write past that fails (EFBIG), as on a full disk, without root.
class file_size_limit {
public:
    explicit file_size_limit(uint64_t bytes);
    ~file_size_limit();
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

private:
    uint64_t previous_;
    void (*previous_handler_)(int);
};

} // namespace test_support
