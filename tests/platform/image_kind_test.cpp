// The kind of a disk image told from its first (and, for a fixed VHD, last)
// bytes, and containers that are cut short or damaged: refused, or read as
// failing, never as zeros.
#include "platform/ewf_bytes.h"
#include "platform/image_kind.h"
#include "platform/qcow_bytes.h"
#include "platform/split_bytes.h"
#include "platform/vhdi_bytes.h"
#include "platform/vmdk_bytes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <vector>

using platform::image_kind;

namespace {

// Returns a zero-filled buffer of size bytes with text copied to its front, so text must be no
// longer than size.
std::vector<uint8_t> bytes_of(std::string_view text, size_t size = 1024)
{
    std::vector<uint8_t> bytes(size, 0);
    std::copy(text.begin(), text.end(), bytes.begin());
    return bytes;
}

} // namespace

TEST(image_kind, is_told_by_the_leading_bytes)
{
    const struct {
        std::string_view head;
        image_kind kind;
    } cases[] = {
        {{"EVF\x09\x0d\x0a\xff\x00", 8}, image_kind::ewf},
        {{"EVF2\x0d\x0a\x81\x00", 8}, image_kind::ewf},
        {"conectix", image_kind::vhd},
        {"vhdxfile", image_kind::vhdx},
        {"QFI\xfb", image_kind::qcow},
        {"KDMV", image_kind::vmdk},
        {"# Disk DescriptorFile\nversion=1\n", image_kind::vmdk},
        {{"EVF\x09\x0d\x0a\xff\x01", 8}, image_kind::raw}, // one byte off
        {"QFI", image_kind::raw},
        {"\xeb\x52\x90NTFS    ", image_kind::raw},
        {"", image_kind::raw},
    };
    // Each head is paired with an all-zero tail, so only the leading bytes can decide the kind.
    for (const auto& c : cases)
        EXPECT_EQ(platform::container_kind(bytes_of(c.head), bytes_of("")), c.kind) << c.head;
    // A fixed VHD keeps its footer only at the end.
    EXPECT_EQ(platform::container_kind(bytes_of(""), bytes_of("conectix", 512)), image_kind::vhd);
    EXPECT_EQ(platform::container_kind(bytes_of(""), bytes_of("conectix", 511)), image_kind::raw);
}

TEST(image_kind, names_a_split_image_by_its_first_part)
{
    test_support::scratch_dir dir;
    // Only names ending .001 and .0001 count as a first part. A later part (.002), a two-digit
    // suffix, an E01 name and a plain .img all stay raw.
    for (const char* name : {"disk.001", "disk.0001", "disk.002", "disk.01", "disk.E01", "disk.img"})
        test_support::make_sparse_file(dir.file(name), 4096);
    EXPECT_EQ(platform::image_kind_of(dir.file("disk.001")), image_kind::split_raw);
    EXPECT_EQ(platform::image_kind_of(dir.file("disk.0001")), image_kind::split_raw);
    for (const char* name : {"disk.002", "disk.01", "disk.E01", "disk.img"})
        EXPECT_EQ(platform::image_kind_of(dir.file(name)), image_kind::raw) << name;
}

TEST(image_kind, a_gap_in_the_parts_refuses_the_split_image)
{
    test_support::scratch_dir dir;
    // Parts 1, 2 and 4 leave a gap at 3. find_split_parts then returns no paths and an error that
    // names the missing part and the part that follows the gap.
    for (const char* name : {"disk.001", "disk.002", "disk.004"})
        test_support::make_sparse_file(dir.file(name), 4096);
    const platform::split_parts parts = platform::find_split_parts(dir.file("disk.001"));
    EXPECT_TRUE(parts.paths.empty());
    EXPECT_NE(parts.error.find("disk.003 is missing before " + dir.file("disk.004")), std::string::npos)
        << parts.error;

    // Filling the gap makes the set whole, so four parts of 4096 bytes open as one device of 4 *
    // 4096 = 16384 bytes.
    test_support::make_sparse_file(dir.file("disk.003"), 4096);
    const platform::opened_bytes opened = platform::split_bytes::open(dir.file("disk.001"), 1, 0, 512);
    ASSERT_TRUE(opened.bytes) << opened.why;
    EXPECT_EQ(opened.bytes->size(), 4u * 4096);
}

// A file that starts as a container and then holds nothing of one.
TEST(container_bytes, a_damaged_container_is_refused_with_a_message)
{
    test_support::scratch_dir dir;
    const struct {
        std::string_view head;
        platform::opened_bytes (*open)(const std::string&, uint32_t);
    } cases[] = {
        {{"EVF\x09\x0d\x0a\xff\x00\x01\x01\x00", 11}, platform::open_ewf_bytes},
        {"conectix", platform::open_vhdi_bytes},
        {"vhdxfile", platform::open_vhdi_bytes},
        {"QFI\xfb\x00\x00\x00\x03", platform::open_qcow_bytes},
        {"KDMV\x01\x00\x00\x00", platform::open_vmdk_bytes},
        {"# Disk DescriptorFile\nversion=1\nRW 100 SPARSE \"absent.vmdk\"\n", platform::open_vmdk_bytes},
    };
    for (const auto& c : cases) {
        // Every case reuses one path, sized to 0 and then given the head followed by zeros up to
        // 4096 bytes.
        const std::string path = dir.file("damaged");
        test_support::make_sparse_file(path, 0);
        test_support::write_bytes(path, 0, bytes_of(c.head, 4096));
        // Each opener must return no bytes and a why that names the path it could not open.
        const platform::opened_bytes opened = c.open(path, 512);
        EXPECT_FALSE(opened.bytes) << c.head;
        EXPECT_NE(opened.why.find("cannot open " + path + " as "), std::string::npos) << opened.why;
    }
}

// libewf opens an image cut in half and gives what it lost as zeros; each
// such read fails here instead.
TEST(container_bytes, an_encase_image_cut_short_fails_its_reads)
{
    if (!test_support::have_program("ewfacquire"))
        return test_support::skip_missing("ewfacquire");
    test_support::scratch_dir dir;
    std::vector<uint8_t> disk(1 << 20);
    // Each byte is i*7 offset by one every 4093 bytes. For example, byte 0 is 0 while byte 4096 is
    // (28672 + 1) mod 256 = 1, so two 32 KiB blocks almost never hold the same bytes and a
    // misplaced block cannot match.
    for (size_t i = 0; i < disk.size(); ++i)
        disk[i] = uint8_t(i * 7 + i / 4093);
    test_support::make_sparse_file(dir.file("disk.raw"), 0);
    test_support::write_bytes(dir.file("disk.raw"), 0, disk);
    ASSERT_EQ(test_support::run("ewfacquire -u -q -c none -b 64 -t '" + dir.file("disk") + "' '" +
                                dir.file("disk.raw") + "' >/dev/null"),
              0);
    // Halving the E01 file drops its later data but leaves the leading header sections, so the
    // open below still succeeds.
    std::filesystem::resize_file(dir.file("disk.E01"), std::filesystem::file_size(dir.file("disk.E01")) / 2);

    const platform::opened_bytes opened = platform::open_ewf_bytes(dir.file("disk.E01"), 512);
    ASSERT_TRUE(opened.bytes) << opened.why; // its header sections are there
    // The reported size stays the full 1 MiB even though half of the file is gone.
    EXPECT_EQ(opened.bytes->size(), disk.size());
    // Each block reads as it was, or fails.
    size_t failed = 0;
    std::vector<uint8_t> block(32768);
    // Thirty-two blocks of 32 KiB cover the disk. Any block that reads must match the original
    // exactly, so zeros returned in place of lost data would fail the comparison.
    for (size_t at = 0; at < disk.size(); at += block.size()) {
        if (!opened.bytes->read(at, block.data(), block.size()))
            ++failed;
        else
            EXPECT_TRUE(std::equal(block.begin(), block.end(), disk.begin() + long(at))) << at;
    }
    // At least one block must fail, otherwise the cut would have gone unnoticed.
    EXPECT_GT(failed, 0u);
}
