// The disk the search reads, sector by sector, as a byte source from a
// sector on: what the file-system probe reads a found volume's superblock from.
#pragma once

#include "partition/chunk_reads.h"
#include "platform/bytes/byte_source.h"

class sector_source final : public platform::byte_source {
public:
    // `logical` is the disk's own sector size, which tables count in.
    sector_source(chunk_reads& reads, uint64_t first_sector, uint64_t sectors, uint32_t logical = sector_bytes)
        : reads_(reads), first_(first_sector), sectors_(sectors), logical_(logical) {}

    bool read(uint64_t offset, void* buffer, size_t length) override;
    uint64_t size() const override { return sectors_ * sector_bytes; }
    uint32_t sector_size() const override { return logical_; }

private:
    chunk_reads& reads_;
    uint64_t first_;
    uint64_t sectors_;
    uint32_t logical_;
};
