/*
 * Builds FAT test images by shelling out to truncate, mkfs.fat and mtools, then reads each image's
 * label, total bytes and free bytes back from fsstat and mdir output with regexes. The NTFS sample
 * is unpacked once into a static scratch folder, and its partition length is read from the MBR.
 */
#include "volume_fixtures.h"

#include "test_support.h"

#include <regex>

namespace fat_fixture {

using test_support::output_of;
using test_support::run;

std::string missing_tool()
{
    return test_support::missing_program({"mkfs.fat", "mcopy", "fsstat"});
}

bool make(const std::string& image, unsigned mib, const std::string& mkfs_options)
{
    const std::string q = "'" + image + "'", content = "'" + image + ".content'";
    const std::string mcopy = "MTOOLS_SKIP_CHECK=1 mcopy -i " + q + " " + content;
    // The && chain stops at the first failing command; one temporary file of zeros is rewritten
    // and reused for both copies.
    return run("rm -f " + q + " && truncate -s " + std::to_string(mib) + "M " + q) == 0 &&
           run("mkfs.fat " + mkfs_options + " " + q + " >/dev/null") == 0 &&
           run("MTOOLS_SKIP_CHECK=1 mmd -i " + q + " ::/sub") == 0 &&
           run("head -c 10000 /dev/zero > " + content + " && " + mcopy + " ::/sub/big.bin") == 0 &&
           run("head -c 100 /dev/zero > " + content + " && " + mcopy + " ::/small.txt") == 0 &&
           run("rm -f " + content) == 0;
}

namespace {

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n'))
        s.pop_back();
    return s;
}

std::string first_match(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    // With no match this returns an empty string, so the std::stoull calls below throw
    // std::invalid_argument.
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

} // namespace

facts oracle(const std::string& image)
{
    const std::string stat = output_of("fsstat '" + image + "'");
    facts f;
    f.label = trimmed(first_match(stat, "Volume Label \\(Root Directory\\): ([^\\n]*)"));
    if (f.label.empty())
        f.label = trimmed(first_match(stat, "Volume Label \\(Boot Sector\\): ([^\\n]*)"));
    // "NO NAME" is the FAT placeholder for an unlabelled volume.
    if (f.label == "NO NAME")
        f.label.clear();
    const uint64_t cluster = std::stoull(first_match(stat, "Cluster Size: (\\d+)"));
    const uint64_t first = std::stoull(first_match(stat, "Total Cluster Range: (\\d+) - "));
    const uint64_t last = std::stoull(first_match(stat, "Total Cluster Range: \\d+ - (\\d+)"));
    // For example, a range of 2 - 2561 with 4096-byte clusters gives 2560 × 4096 = 10,485,760.
    f.total_bytes = (last - first + 1) * cluster;

    std::string free = first_match(output_of("MTOOLS_SKIP_CHECK=1 mdir -i '" + image + "' ::/"),
                                   "\\n *([0-9 ]+) bytes free");
    // mdir groups the digits with spaces, as in "10 483 712".
    std::erase(free, ' ');
    f.free_bytes = std::stoull(free);
    return f;
}

} // namespace fat_fixture

namespace ntfs_fixture {

const std::string& sample_image()
{
    // Function-local statics are initialised once, on the first call.
    static test_support::scratch_dir dir;
    static const std::string image = [] {
        const std::string path = dir.file("ntfs.raw");
        test_support::unpack_test_data("ntfs-lastaccess.raw.gz", path);
        return path;
    }();
    return image;
}

uint64_t sample_length()
{
    // 0x1CA is the little-endian sector count of the first MBR partition entry; casting byte 3
    // keeps the 24-bit shift out of signed int.
    const auto sectors = test_support::read_bytes(sample_image(), 0x1CA, 4);
    return uint64_t(sectors[0] | sectors[1] << 8 | sectors[2] << 16 | uint32_t(sectors[3]) << 24) *
           512;
}

} // namespace ntfs_fixture
