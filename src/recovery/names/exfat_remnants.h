// exFAT entry sets wherever they lie on a volume: in the clusters of
// directories a quick format or a lost boot region left behind, live or
// deleted, each with its first cluster, its size and its name; and the root
// directory's bitmap entry, which tells the root's cluster.
#pragma once

#include "recovery/exfat/upcase_table.h"
#include "recovery/names/remnant_index.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace names {

class exfat_remnants {
public:
    explicit exfat_remnants(remnant_index& index) : index_(index) {}

    // Whole 512-byte sectors at byte `offset` of the volume, in the order
    // of the volume; a set that runs past the end of one call goes on in
    // the next when it follows on.
    void look(uint64_t offset, const uint8_t* data, size_t length);

private:
    void take_set(uint64_t position, const uint8_t* entries, size_t available);
    // Keeps the entries from the first set opening in the last of `slots`
    // entries at `offset` that runs past them.
    void carry_unfinished(uint64_t offset, const uint8_t* data, size_t slots);
    // Takes the sets carried with their entries that follow in `data`.
    void finish_carried(const uint8_t* data, size_t length);

    remnant_index& index_;
    // The volume's own table is not known: name hashes are checked with
    // ASCII letters folded, as the exFAT engine does without one.
    exfat::upcase_table upcase_;
    uint64_t set_end_ = UINT64_MAX; // where the last set taken ended
    std::vector<uint8_t> carried_;  // a set's first entries at the end of the last call
    uint64_t carried_at_ = 0;
};

} // namespace names
