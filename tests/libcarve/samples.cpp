/*
 * Makes the data the carving tests run on. samples() runs the sample script into a scratch folder
 * on first call and keeps every file its manifest lists. named and carver_for search that list and
 * the library's carver list. junk, ustar and layout build byte buffers that depend only on their
 * arguments and seeds, so the same seed gives the same bytes and offsets.
 */
#include "samples.h"

#include "test_support.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace libcarve_test {

const std::vector<sample>& samples()
{
    // A static, so the script runs once per process. Without python3 the list is empty and callers
    // skip.
    static const std::vector<sample> all = [] {
        std::vector<sample> found;
        if (!test_support::have_program("python3"))
            return found;
        static test_support::scratch_dir folder;
        if (test_support::run("python3 " LIBCARVE_SAMPLE_SCRIPT " " + folder.path().string()) != 0)
            throw std::runtime_error("make_samples.py failed");
        std::ifstream manifest(folder.file("manifest.txt"));
        std::string name, extension;
        while (manifest >> name >> extension)
            found.push_back({name, extension, test_support::read_file(folder.file(name))});
        return found;
    }();
    return all;
}

const sample* named(const std::string& name)
{
    for (const sample& s : samples())
        if (s.name == name)
            return &s;
    return nullptr;
}

const libcarve::carver* carver_for(const std::vector<uint8_t>& bytes)
{
    // The first-byte test is a cheap filter before the full header test. An empty buffer matches
    // no carver.
    for (const libcarve::carver* c : libcarve::all_carvers())
        if (!bytes.empty() && c->first_bytes.find(char(bytes[0])) != std::string_view::npos &&
            c->header(bytes.data(), bytes.size()))
            return c;
    return nullptr;
}

std::vector<uint8_t> junk(size_t length, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(length);
    // Each byte is the low 8 bits of one mt19937 draw, a generator the standard fixes, so a seed
    // gives the same bytes everywhere.
    for (auto& b : bytes)
        b = uint8_t(random());
    return bytes;
}

std::vector<uint8_t> ustar(const tar_members& members)
{
    std::vector<uint8_t> tar;
    for (const auto& [name, data] : members) {
        uint8_t h[512] = {};
        std::snprintf(reinterpret_cast<char*>(h), 100, "%s", name.c_str());
        std::snprintf(reinterpret_cast<char*>(h + 100), 8, "%07o", 0644);
        std::snprintf(reinterpret_cast<char*>(h + 124), 12, "%011lo", static_cast<unsigned long>(data.size()));
        std::snprintf(reinterpret_cast<char*>(h + 136), 12, "%011o", 0);
        h[156] = '0';
        std::memcpy(h + 257, "ustar\0" "00", 8);
        // The checksum is the byte sum of the header with its own 8-byte field counted as spaces.
        // snprintf then writes six octal digits and a NUL, leaving the eighth byte a space.
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        for (const uint8_t b : h)
            sum += b;
        std::snprintf(reinterpret_cast<char*>(h + 148), 8, "%06o", sum);
        tar.insert(tar.end(), h, h + 512);
        tar.insert(tar.end(), data.begin(), data.end());
        // Data is padded with zeros to the next 512-byte block, so the next header starts on a
        // block.
        tar.resize((tar.size() + 511) / 512 * 512, 0);
    }
    // Two zero blocks end the archive.
    tar.resize(tar.size() + 1024, 0);
    return tar;
}

std::vector<uint8_t> layout(const std::vector<const sample*>& files, std::vector<placed>& where,
                            uint32_t seed)
{
    std::mt19937 random(seed);
    // The image opens with 4096 zeros, so no file starts at offset 0.
    std::vector<uint8_t> image(4096, 0);
    for (const sample* s : files) {
        // One to three sectors between files: random bytes or zeros.
        const size_t gap = 512 * (1 + random() % 3);
        const bool zeros = random() % 2;
        const std::vector<uint8_t> filler = zeros ? std::vector<uint8_t>(gap, 0) : junk(gap, random());
        image.insert(image.end(), filler.begin(), filler.end());
        where.push_back({s, image.size()});
        image.insert(image.end(), s->bytes.begin(), s->bytes.end());
        // The rest of the last sector is slack: zeros, as a file system leaves it.
        image.resize((image.size() + 511) / 512 * 512, 0);
    }
    image.resize(image.size() + 8192, 0);
    return image;
}

} // namespace libcarve_test
