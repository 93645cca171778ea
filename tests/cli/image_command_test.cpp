// zorvane-cli image on disks that really fail: an image served through FUSE
// whose chosen sectors answer EIO, or only on a later try, or slowly. The
// copy holds every sector that read and zeros for the rest, rescues at
// least what GNU ddrescue does, keeps a map ddrescuelog reads, goes on
// after SIGINT or SIGKILL to the same image, and scans through its map.
#include "cli_runner.h"
#include "fat_image_builder.h"
#include "platform/ddrescue_map.h"
#include "test_support.h"

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using test_support::scratch_dir;

// Sector size used for every offset, fault range and map conversion below, and the block size
// given to ddrescuelog with -b512.
constexpr uint64_t sector = 512;

// 4 MiB unlike from sector to sector, with a zero stretch.
std::vector<uint8_t> disk_bytes()
{
    // 4 << 20 is 4194304 bytes, which is 8192 sectors, so the slow range 0-8191 in the kill test
    // spans the whole disk.
    std::vector<uint8_t> bytes(4 << 20);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((i / sector) * 13 + i % 241 + 1);
    // Zeroes bytes 1048576 up to 1572864 (3 << 19), which are sectors 2048 to 3071.
    std::fill(bytes.begin() + (1 << 20), bytes.begin() + (3 << 19), 0);
    return bytes;
}

void save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream is destroyed at the end of the statement, so the bytes are on disk
    // before the next line runs.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

#ifdef ZORVANE_FAILING_DISK
// When the build defines no helper path this is nullptr, and SetUp skips every image_command test.
constexpr const char* failing_disk_helper = ZORVANE_FAILING_DISK;
#else
constexpr const char* failing_disk_helper = nullptr;
#endif

// An image served as `<mount>/disk` by the failing_disk helper.
class failing_disk {
public:
    // Runs the helper through a shell. `faults` is appended unquoted so it splits into separate
    // options. Stderr is merged, and `echo $?` adds the exit status, so the mount counts as done
    // only when the whole output is exactly "0\n". Any other text is kept for the skip message.
    failing_disk(const scratch_dir& dir, const std::string& name, const std::string& image, const std::string& faults)
        : mount_(dir.file(name))
    {
        // The mount point must exist before the helper mounts onto it.
        std::filesystem::create_directory(mount_);
        const std::string said = test_support::output_of(std::string("'") + failing_disk_helper + "' '" + image +
                                                         "' '" + mount_ + "' " + faults + " 2>&1; echo $?");
        mounted_ = said == "0\n";
        why_not_ = said;
    }
    ~failing_disk()
    {
        // Unmounts only what this object mounted, so a failed mount leaves nothing to undo.
        if (mounted_)
            test_support::run("fusermount3 -u '" + mount_ + "'");
    }
    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    std::string file() const { return mount_ + "/disk"; }

private:
    std::string mount_;
    bool mounted_ = false;
    std::string why_not_;
};

class image_command : public ::testing::Test {
protected:
    // Each check skips rather than fails, because a machine without FUSE cannot run these tests at
    // all.
    void SetUp() override
    {
        if (!failing_disk_helper)
            return test_support::skip_missing("libfuse3-dev (the failing disk helper)");
        if (!test_support::have_program("fusermount3"))
            return test_support::skip_missing("fusermount3 (fuse3)");
        if (!std::filesystem::exists("/dev/fuse"))
            GTEST_SKIP() << "/dev/fuse is missing: FUSE cannot mount here";
        // The helper serves this file, so it must hold the truth bytes before any MOUNT_OR_SKIP.
        save(truth_, bytes_);
    }

    // The sectors `map` does not mark finished.
    static std::set<uint64_t> unrescued(const std::string& map)
    {
        // A map that does not parse fails the test here, instead of yielding an empty set that
        // could match by chance.
        const platform::ddrescue_map_reading reading = platform::read_ddrescue_map(map);
        EXPECT_EQ(reading.error, "") << map;
        std::set<uint64_t> out;
        // Blocks marked '+' end the inner loop at once. A '-' block from 0x1000 to 0x1400 adds
        // sectors 8 and 9.
        for (const platform::ddrescue_block& b : reading.blocks)
            for (uint64_t s = b.start / sector; b.status != '+' && s < b.end / sector; ++s)
                out.insert(s);
        return out;
    }
    std::vector<uint8_t> with_zeros(const std::set<uint64_t>& missing) const
    {
        // The image a correct copy leaves: the truth with 512 zero bytes at each sector in
        // `missing`.
        std::vector<uint8_t> bytes = bytes_;
        for (uint64_t s : missing)
            std::fill_n(bytes.begin() + long(s * sector), sector, 0);
        return bytes;
    }

    // dir_ is declared first, so it exists before truth_ and out_ are built from it.
    scratch_dir dir_;
    std::vector<uint8_t> bytes_ = disk_bytes();
    std::string truth_ = dir_.file("truth.img");
    std::string out_ = dir_.file("out.img");
};

// The helper's disk failing as `faults` say, or a skip where FUSE cannot mount.
#define MOUNT_OR_SKIP(var, name, faults)                                                                   \
    const auto var = std::make_unique<failing_disk>(dir_, name, truth_, faults);                           \
    if (!var->mounted())                                                                                   \
        GTEST_SKIP() << "FUSE cannot mount here: " << var->why_not();

// Half-open: sectors(3000, 3011) gives 3000 through 3010, matching the inclusive fault range
// "3000-3010".
std::set<uint64_t> sectors(uint64_t first, uint64_t end)
{
    std::set<uint64_t> out;
    for (uint64_t s = first; s < end; ++s)
        out.insert(s);
    return out;
}

} // namespace

TEST_F(image_command, rescues_what_reads_and_at_least_what_ddrescue_rescues)
{
    // The bad ranges are inclusive, and the late and slow sectors are expected to be read in the
    // end, so only the bad ones stay unrescued.
    const std::string faults = "--bad 100 --bad 3000-3010 --bad 7000-7100 --late 5000:3 --late 6000:5 "
                               "--slow 4000-4010 --delay-us 2000";
    MOUNT_OR_SKIP(ours, "ours", faults);
    const cli_result result = run_cli({"image", "0", QString::fromStdString(out_), "--passes", "3", "--json"},
                                      {ours->file()});
    ASSERT_EQ(result.status, 3) << result.err.toStdString(); // done, with bad sectors

    // 11 + 1 + 101 gives 113 bad sectors.
    std::set<uint64_t> bad = sectors(3000, 3011);
    bad.insert(100);
    for (uint64_t s : sectors(7000, 7101))
        bad.insert(s);
    const std::set<uint64_t> unread = unrescued(out_ + ".map");
    EXPECT_EQ(unread, bad) << "the late sectors read within the retries";
    EXPECT_EQ(test_support::read_file(out_), with_zeros(bad));
    const QJsonObject json = result.json().object();
    // 4194304 - 113 * 512 = 4136448 bytes rescued.
    EXPECT_EQ(json.value("rescued").toInteger(), qint64(bytes_.size() - bad.size() * sector));
    EXPECT_EQ(json.value("bad_sectors").toInteger(), qint64(bad.size()));
    EXPECT_EQ(json.value("passes").toInt(), 3);
    EXPECT_GE(json.value("elapsed").toDouble(), 0.0);

    // ddrescuelog lists each 512-byte block whose status is '-', one number per line. std::set
    // iterates in ascending order, so the expected text comes out sorted the same way.
    if (test_support::can_check_with("ddrescuelog")) {
        std::string listed;
        for (uint64_t s : bad)
            listed += std::to_string(s) + "\n";
        EXPECT_EQ(test_support::output_of("ddrescuelog -b512 -l- '" + out_ + ".map'"), listed);
    }
    if (test_support::can_check_with("ddrescue")) {
        // A second mount of the same faults gives ddrescue a disk of its own to read.
        MOUNT_OR_SKIP(theirs, "theirs", faults);
        const std::string map = dir_.file("ddrescue.map");
        test_support::run("ddrescue -q -r3 '" + theirs->file() + "' '" + dir_.file("ddrescue.img") + "' '" + map + "'");
        const std::set<uint64_t> they_missed = unrescued(map);
        // Both sets are sorted, as std::includes needs. Every sector we missed must be one
        // ddrescue missed too.
        EXPECT_TRUE(std::includes(they_missed.begin(), they_missed.end(), unread.begin(), unread.end()))
            << "we missed sectors ddrescue rescued: " << unread.size() << " against " << they_missed.size();
    }
}

TEST_F(image_command, a_copy_killed_midway_goes_on_to_the_same_image)
{
    const std::string log = dir_.file("reads.log");
    // Slow all through, so that the copy is caught midway.
    MOUNT_OR_SKIP(disk, "disk", "--bad 200-203 --bad 6000 --slow 0-8191 --delay-us 400 --log '" + log + "'");
    const std::set<uint64_t> bad = {200, 201, 202, 203, 6000};
    // The same disk serves both rounds, but each round starts without an image or a map.
    for (const int signal : {SIGINT, SIGKILL}) {
        std::filesystem::remove(out_);
        std::filesystem::remove(out_ + ".map");
        // Started by hand instead of through run_cli, so the test holds the pid to signal. The
        // disk is named in ZORVANE_DISKS.
        QProcess copy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZORVANE_DISKS", QString::fromStdString(disk->file()));
        copy.setProcessEnvironment(env);
        copy.start(ZORVANE_CLI, {"image", "0", QString::fromStdString(out_)});
        ASSERT_TRUE(copy.waitForStarted());
        // Until a save after the start says something is rescued.
        platform::ddrescue_map saved;
        // Polls for up to 300 × 50 ms = 15 s, until the map shows a finished area.
        for (int wait = 0; wait < 300 && saved.finished().empty(); ++wait) {
            QThread::msleep(50);
            saved = platform::read_ddrescue_map(out_ + ".map").map;
        }
        ::kill(pid_t(copy.processId()), signal);
        ASSERT_TRUE(copy.waitForFinished(30000));
        // Only SIGINT lets the program exit with a code. After SIGKILL the exit code means
        // nothing.
        if (signal == SIGINT) {
            EXPECT_EQ(copy.exitCode(), 1) << copy.readAllStandardError().toStdString();
        }

        // After either signal the map must still parse, so it is never left half written.
        const platform::ddrescue_map_reading stopped = platform::read_ddrescue_map(out_ + ".map");
        ASSERT_EQ(stopped.error, "") << "the map torn by signal " << signal;
        ASSERT_FALSE(stopped.map.finished().empty());
        // More unrescued sectors than the five bad ones shows the signal came before the copy was
        // done.
        ASSERT_TRUE(unrescued(out_ + ".map").size() > bad.size()) << "the copy was not caught midway";
        const std::vector<uint8_t> image = test_support::read_file(out_);
        // Each finished area must already hold the true bytes in the image. The map may lag behind
        // the data but never lead it.
        for (const auto& a : stopped.map.finished())
            ASSERT_TRUE(std::equal(image.begin() + long(a.start), image.begin() + long(a.end), bytes_.begin() + long(a.start)))
                << "the map says [" << a.start << ", " << a.end << ") is in the image before it is";

        // The helper logs each read as "offset length". Removing the log keeps only the resumed
        // run's reads.
        std::filesystem::remove(log);
        const cli_result again = run_cli({"image", "0", QString::fromStdString(out_)}, {disk->file()});
        EXPECT_EQ(again.status, 3) << again.err.toStdString();
        std::ifstream reads(log);
        uint64_t offset = 0, length = 0;
        // Half-open overlap test: a read of 4096+512 overlaps a finished area [4096, 8192), but a
        // read of 3584+512 does not.
        while (reads >> offset >> length)
            for (const auto& a : stopped.map.finished())
                EXPECT_FALSE(offset < a.end && a.start < offset + length)
                    << "read " << offset << "+" << length << " again, finished before signal " << signal;
        // Resuming ends exactly as an uninterrupted copy would: only the bad sectors unrescued,
        // with zeros in their place.
        EXPECT_EQ(unrescued(out_ + ".map"), bad);
        EXPECT_EQ(test_support::read_file(out_), with_zeros(bad)) << "signal " << signal;
    }
}

TEST_F(image_command, the_image_scans_through_its_map)
{
    fat_image_builder fat(4096, 1, 32);
    // 0xE5 marks a deleted FAT entry. This one claims clusters 10 and 11, which hold 1024 bytes.
    put_short_entry(fat.root_entry(16), "\xE5" "F      TXT", 0x20, 10, 2 * 512);
    fat.write_file({10, 11}, pattern(2 * 512, 3));
    fat.save(truth_);
    // The root folder's first sector: the scan reads it and goes past it.
    const uint64_t bad = uint64_t(fat.root_entry(0) - fat.bytes.data()) / sector;
    MOUNT_OR_SKIP(disk, "disk", "--bad " + std::to_string(bad));
    // Status 3 because that one sector stays unread.
    ASSERT_EQ(run_cli({"image", "0", QString::fromStdString(out_), "-q"}, {disk->file()}).status, 3);

    // The "@map=" suffix makes the scan read the image through its map, so it counts the unrescued
    // sector as unreadable.
    const cli_result scan = run_cli({"scan", "1", "--json"}, {out_ + "@map=" + out_ + ".map"});
    ASSERT_EQ(scan.status, 3) << scan.err.toStdString();
    EXPECT_EQ(scan.json().object().value("unreadable_sectors").toInteger(), 1);
    EXPECT_TRUE(scan.out.contains("#F.TXT")) << scan.out.toStdString();
}

// What image refuses to write, each leaving every file as it was.
TEST(image_refusals, nothing_is_written_over_the_disk_an_unmapped_image_or_with_a_map_that_does_not_fit)
{
    scratch_dir dir;
    const std::string disk = dir.file("disk.img");
    const std::string out = dir.file("out.img");
    const std::string small_map = dir.file("small.map");
    const std::vector<uint8_t> bytes = disk_bytes();
    save(disk, bytes);
    // A map of only 0x1000 bytes, which cannot belong to the 4194304-byte disk.
    std::ofstream(small_map) << "0 +\n0 0x1000 +\n";
    const std::string old_image = "an image from before";
    // Sized for this disk, but placed without an image beside it.
    const std::string whole_map = "0 +\n0 0x400000 +\n";
    struct case_t {
        const char* name;
        QStringList arguments;
        std::vector<std::pair<std::string, std::string>> present; // files and what they hold before
        int status;
        QByteArray said;
    } cases[] = {
        {"the disk's own image as OUTPUT", {"image", "0", QString::fromStdString(disk)}, {}, 1,
         "is " + QByteArray(disk.c_str()) + ", the disk being imaged"},
        {"the disk's own image as the map", {"image", "0", QString::fromStdString(out), "--map", QString::fromStdString(disk)},
         {}, 1, "the disk being imaged"},
        {"an OUTPUT without a map", {"image", "0", QString::fromStdString(out)}, {{out, old_image}}, 1, "add --force"},
        {"a map of another disk", {"image", "0", QString::fromStdString(out), "--map", QString::fromStdString(small_map)},
         {{out, old_image}}, 1, "is not one of a disk of 4194304 bytes"},
        {"a map without its OUTPUT", {"image", "0", QString::fromStdString(out)}, {{out + ".map", whole_map}}, 1,
         "does not fit"},
        {"a number of passes that is none", {"image", "0", QString::fromStdString(out), "--passes", "x"}, {}, 2,
         "--passes takes a number"},
    };
    // Each case starts with neither OUTPUT nor its map, then writes only the files it lists.
    for (const case_t& c : cases) {
        std::filesystem::remove(out);
        std::filesystem::remove(out + ".map");
        for (const auto& [file, text] : c.present)
            std::ofstream(file) << text;
        const cli_result result = run_cli(c.arguments, {disk});
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_TRUE(result.err.contains(c.said)) << c.name << ": " << result.err.toStdString();
        // Refusals must leave the source untouched as well as the files present before.
        EXPECT_EQ(test_support::read_file(disk), bytes) << c.name;
        for (const auto& [file, text] : c.present)
            EXPECT_EQ(test_support::read_file(file), std::vector<uint8_t>(text.begin(), text.end())) << c.name;
        // Each case lists at most one file, so present[0] decides which of OUTPUT and its map may
        // exist afterwards.
        EXPECT_EQ(std::filesystem::exists(out), c.present.size() && c.present[0].first == out) << c.name;
        EXPECT_EQ(std::filesystem::exists(out + ".map"), c.present.size() && c.present[0].first != out) << c.name;
    }

    // --force writes over the unmapped OUTPUT; a second run finds all done
    // and reads nothing again.
    const cli_result forced = run_cli({"image", "0", QString::fromStdString(out), "--force", "--json"}, {disk});
    // The plain file has no faults, so the forced copy finishes with status 0.
    ASSERT_EQ(forced.status, 0) << forced.err.toStdString();
    EXPECT_EQ(test_support::read_file(out), bytes);
    const cli_result again = run_cli({"image", "0", QString::fromStdString(out), "--json"}, {disk});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    // The forced run's map marks everything finished, so the second run reports the whole disk
    // rescued.
    EXPECT_EQ(again.json().object().value("rescued").toInteger(), qint64(bytes.size()));
}
