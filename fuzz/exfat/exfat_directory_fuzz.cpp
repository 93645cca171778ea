// Arbitrary bytes as the start of an exFAT volume: open it (boot region or
// its backup, bitmap, up-case table), walk every directory the way the exFAT
// engine does, deleted ones included, and read the clusters of every file
// found in each of the ways a file's clusters follow. No crash, no hang,
// bounded memory.
#include "platform/bytes/byte_source.h"
#include "recovery/exfat/directory.h"
#include "recovery/exfat/volume.h"

#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

constexpr size_t volume_bytes = 1 << 20; // the rest of the volume reads as zeros
constexpr size_t max_directories = 256;
constexpr uint64_t max_file_clusters = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > volume_bytes)
        return 0;
    static std::vector<uint8_t> bytes(volume_bytes);
    std::memset(bytes.data(), 0, volume_bytes);
    if (size)
        std::memcpy(bytes.data(), data, size);
    platform::memory_source source(bytes);
    exfat::volume volume(source);
    if (!volume.open())
        return 0;

    std::vector<exfat::directory_place> pending = {{volume.layout().root_cluster, 0, exfat::run_kind::chain}};
    std::unordered_set<uint32_t> walked = {volume.layout().root_cluster};
    for (size_t directories = 0; !pending.empty() && directories < max_directories; ++directories) {
        const exfat::directory_place place = pending.back();
        pending.pop_back();
        exfat::read_directory(volume, place, [&](uint64_t, const exfat::entry_set& set) {
            for (const exfat::run_kind kind :
                 {exfat::run_kind::contiguous, exfat::run_kind::chain, exfat::run_kind::free_clusters}) {
                std::vector<uint8_t> content;
                volume.read_clusters(volume.clusters(set.first_cluster, max_file_clusters, kind), content);
            }
            if ((set.attributes & exfat::attribute_directory) && walked.insert(set.first_cluster).second)
                pending.push_back({set.first_cluster, set.length,
                                   set.no_fat_chain ? exfat::run_kind::contiguous : exfat::run_kind::chain});
            return true;
        });
    }
    return 0;
}
