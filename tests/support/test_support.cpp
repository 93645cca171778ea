/*
 * Implements the shared test helpers: scratch folders with random names, shell command runners,
 * tool checks that fail instead of skipping when CI is "true", byte-level file access, a
 * per-thread drop of root's file overrides, an MBR sector builder, installation of the disk
 * backend and user folders, timing, and a file-size limit. A static initializer extends PATH
 * before main runs, so every later command sees the system folders.
 */
#include "test_support.h"

#include "platform/device_table.h"
#include "platform/image_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include <sys/resource.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace test_support {

namespace {

// Debian keeps mkfs.fat, sfdisk and fsck.exfat in /usr/sbin and /sbin, which
// an ordinary user's PATH leaves out. The test process searches them too, for
// every command it runs; set before main, ahead of any thread.
[[maybe_unused]] const bool system_tools_on_path = [] {
    // An unset or empty PATH falls back to a default list; the sbin folders are appended after it,
    // so they are searched last.
    const char* path = std::getenv("PATH");
    const std::string with_system = std::string(path && *path ? path : "/usr/local/bin:/usr/bin:/bin") +
                                    ":/usr/local/sbin:/usr/sbin:/sbin";
    return setenv("PATH", with_system.c_str(), 1) == 0;
}();

// Only the exact value "true" counts as CI.
bool under_ci()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

constexpr const char* ci_installs_all = ": under CI every tool of the tests must be (tools/setup.sh)";

} // namespace

scratch_dir::scratch_dir()
{
    std::random_device rd;
    // A name that already exists makes create_directory return false, so the next attempt tries a
    // new random name; after 100 failed attempts the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() /
                             ("zorvane-test-" + std::to_string(rd()) + std::to_string(attempt));
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch folder");
}

scratch_dir::~scratch_dir()
{
    std::error_code ec;
    // The error_code overload is used so that the destructor never throws.
    fs::remove_all(path_, ec);
}

int run(const std::string& command)
{
    const int status = std::system(command.c_str());
    if (status == -1)
        return -1;
    // A command killed by a signal also yields -1. A command the shell cannot find exits with 127
    // and is reported as such.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string output_of(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // The exit status from pclose is ignored; only the output is returned.
    pclose(pipe);
    return out;
}

bool have_program(const std::string& program)
{
    // The name is wrapped in single quotes for the shell; command -v succeeds only when the
    // program is found.
    return run("command -v '" + program + "' >/dev/null 2>&1") == 0;
}

std::string missing_program(std::initializer_list<std::string_view> programs)
{
    for (std::string_view program : programs)
        if (!have_program(std::string(program)))
            return std::string(program);
    return {};
}

void skip_missing(const std::string& what)
{
    // Both macros return only from this helper, so the caller must return itself, as the header's
    // example shows.
    if (under_ci())
        GTEST_FAIL() << what << " is not installed" << ci_installs_all;
    GTEST_SKIP() << what << " is not installed";
}

bool can_check_with(const std::string& program)
{
    if (have_program(program))
        return true;
    // ADD_FAILURE marks the test as failed but lets it continue with its other checks.
    if (under_ci())
        ADD_FAILURE() << program << " is not installed" << ci_installs_all;
    else
        std::printf("%s is not installed: its check is left out\n", program.c_str());
    return false;
}

void make_sparse_file(const std::string& path, uint64_t size)
{
    { std::ofstream create(path, std::ios::binary | std::ios::trunc); }
    // The inner block closes the stream first, leaving an empty file; the resize then extends it
    // with zeros that take no blocks on file systems that support holes.
    fs::resize_file(path, size);
}

namespace {

// The calling thread's capabilities: each thread has its own.
struct thread_capabilities {
    // Version 3 uses two data words. CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER all lie
    // below 32, so data[0] holds them. A pid of 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};

    thread_capabilities()
    {
        if (::syscall(SYS_capget, &header, data) != 0)
            throw std::runtime_error("capget failed");
    }
    bool set_effective(uint32_t effective)
    {
        data[0].effective = effective;
        // Only the effective set changes; the permitted set is kept, which lets the destructor
        // raise the capabilities again.
        return ::syscall(SYS_capset, &header, data) == 0;
    }
};

} // namespace

without_file_overrides::without_file_overrides()
{
    thread_capabilities now;
    saved_effective_ = now.data[0].effective;
    constexpr uint32_t overrides =
        (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    if (!now.set_effective(saved_effective_ & ~overrides))
        throw std::runtime_error("capset failed");
}

without_file_overrides::~without_file_overrides()
{
    // The result is ignored, so a failed restore goes unreported.
    thread_capabilities().set_effective(saved_effective_);
}

void write_line(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << '\n';
}

void write_bytes(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes)
{
    // Opening with in and out neither creates nor truncates, so the file must already exist.
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!f)
        throw std::runtime_error("cannot open " + path);
    f.seekp(std::streamoff(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> mbr_sector(const std::vector<table_slot>& table)
{
    std::vector<uint8_t> sector(512, 0);
    // Fills the boot code area with nonzero bytes (5, 18, 31, ... wrapping at 256) so it cannot be
    // mistaken for an empty sector.
    for (size_t i = 0; i < 446; ++i)
        sector[i] = uint8_t(i * 13 + 5);
    for (size_t k = 0; k < table.size() && k < 4; ++k) {
        // Slot k starts at 446 + 16k: status at byte 0, type at byte 4, and start and length as
        // little-endian values at bytes 8 and 12; the CHS bytes stay zero. Entries after the
        // fourth are ignored.
        uint8_t* slot = sector.data() + 446 + 16 * k;
        slot[0] = table[k].status;
        slot[4] = table[k].type;
        for (int i = 0; i < 4; ++i) {
            slot[8 + i] = uint8_t(table[k].start >> (8 * i));
            slot[12 + i] = uint8_t(table[k].sectors >> (8 * i));
        }
    }
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

std::vector<uint8_t> read_bytes(const std::string& path, uint64_t offset, size_t length)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes(length);
    f.seekg(std::streamoff(offset));
    f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(length));
    // The buffer shrinks to what was actually read, so it is empty when offset lies past the end
    // of the file.
    bytes.resize(size_t(f.gcount()));
    return bytes;
}

std::vector<uint8_t> read_file(const std::string& path)
{
    return read_bytes(path, 0, size_t(fs::file_size(path)));
}

void use_disks(const std::vector<std::string>& images)
{
    std::string list;
    // Joins the names with ':', so {"a.img", "b.img"} gives "a.img:b.img"; no images gives an
    // empty list.
    for (size_t i = 0; i < images.size(); ++i)
        list += (i ? ":" : "") + images[i];
    platform::set_backend(platform::image_backend::from_list(list));
}

data_home_at::data_home_at(const std::string& data_home) : previous_(platform::current_user_folders())
{
    // Keeps the current home folder and replaces only the data folder; the destructor restores the
    // saved pair.
    platform::set_user_folders({previous_.home, data_home});
}

data_home_at::~data_home_at()
{
    platform::set_user_folders(previous_);
}

void unpack_test_data(const std::string& gz_name, const std::string& to)
{
    const std::string from = std::string(ZORVANE_TEST_DATA) + "/" + gz_name;
    if (run("gzip -dc '" + from + "' > '" + to + "'") != 0)
        throw std::runtime_error("cannot unpack " + from);
}

double best_seconds(int runs, const std::function<void()>& work)
{
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The first run sets best and later runs can only lower it; runs of zero or less returns
        // 0.
        best = i == 0 ? took : std::min(best, took);
    }
    return best;
}

file_size_limit::file_size_limit(uint64_t bytes)
{
    rlimit limit{};
    // Only the soft limit changes; the hard limit is kept, and asking for more than the hard limit
    // makes setrlimit fail and the constructor throw.
    getrlimit(RLIMIT_FSIZE, &limit);
    previous_ = limit.rlim_cur;
    // The signal would end the process; ignored, the write fails instead.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot limit the file size");
}

file_size_limit::~file_size_limit()
{
    rlimit limit{};
    // Re-reads the limits so that the current hard limit is passed back unchanged.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous_handler_);
}

} // namespace test_support
