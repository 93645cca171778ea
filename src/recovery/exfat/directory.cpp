/*
 * Walks one exFAT directory's entry sets, live and deleted, for a caller's visitor. It gathers the
 * directory's clusters one read at a time, then scans the bytes entry by entry. Each set that
 * parse_entry_set accepts is handed to the visitor with its byte position on the volume.
 */
#include "recovery/exfat/directory.h"

#include <algorithm>
#include <vector>

namespace exfat {

bool read_directory(volume& vol, const directory_place& place, const set_visitor& visit)
{
    const geometry& layout = vol.layout();
    // With a known length, the cluster count rounds up: 100 KiB over 32 KiB clusters asks for 4. A
    // length of 0 asks for 256 MiB worth.
    const uint64_t bytes = place.length != 0 ? std::min(place.length, directory_limit) : directory_limit;
    const std::vector<uint32_t> clusters =
        vol.clusters(place.first_cluster, (bytes + layout.cluster_bytes - 1) / layout.cluster_bytes, place.kind);
    // Read a cluster at a time: a cluster that cannot be read ends the
    // directory there, and the sets before it still count.
    std::vector<uint8_t> directory;
    bool whole = true;
    for (const uint32_t c : clusters) {
        std::vector<uint8_t> cluster;
        if (!vol.read_clusters({c}, cluster)) {
            whole = false;
            break;
        }
        directory.insert(directory.end(), cluster.begin(), cluster.end());
    }
    const size_t count = directory.size() / entry_bytes;
    // An entry whose type byte is 0 ends the directory, and the bytes after it are not looked at.
    for (size_t i = 0; i < count && directory[i * entry_bytes] != type_end;) {
        entry_set set;
        const size_t spans = parse_entry_set(&directory[i * entry_bytes], count - i, vol.upcase(), set);
        if (spans == 0) {
            ++i;
            continue;
        }
        // The bytes come from the clusters in list order, so an entry's byte index divided by the
        // cluster size picks its cluster. With 4096-byte clusters, entry 130 is byte 4160: cluster
        // 1, 64 bytes in.
        const size_t cluster_index = i * entry_bytes / layout.cluster_bytes;
        const uint64_t position =
            layout.cluster_offset(clusters[cluster_index]) + i * entry_bytes % layout.cluster_bytes;
        // A visitor that stops the walk early still gets back whether all clusters were read.
        if (!visit(position, set))
            return whole;
        i += spans;
    }
    return whole;
}

} // namespace exfat
