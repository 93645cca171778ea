// The exFAT engine: walks every directory of an exFAT volume, deleted ones
// included, and keeps the directories and the deleted files with their whole
// names, keyed by where their entry sets lie.
#pragma once

#include "recovery/counted_engine.h"
#include "recovery/entry_tree.h"
#include "recovery/exfat/entry_set.h"
#include "recovery/exfat/volume.h"

#include <cstdio>
#include <memory>
#include <optional>

// The mark a deleted entry's row carries in its attributes, as FAT's does.
constexpr uint8_t exfat_attribute_deleted = 0x40;

class exfat_recovery_c : public counted_engine_c {
    Q_OBJECT
public:
    explicit exfat_recovery_c(QObject* parent = nullptr);
    ~exfat_recovery_c() override;

    void reset() override;
    // A deleted file without a FAT chain is its run of clusters; one with a
    // chain is read over the clusters the bitmap marks free from its first
    // on; a live one along its chain. Bytes past the valid length are zeros.
    // -1, leaving nothing, when it cannot be read whole.
    int recover_file(int64_t id, QString path) override;
    int file_path(int64_t id, std::wstring* out) const override;

    const recovered_entries& entries() const { return entries_; }
    result_tree results(const carved_listing&) const override { return result_tree::of_entries(entries_); }
    // Whether the entry `id` is a deleted file whose first cluster is in use again.
    bool overwritten(int64_t id) const;
    entry_notes notes_of(int64_t id) override { return {overwritten(id), {}}; }

protected:
    void run() override;

private:
    struct pending_directory;
    void walk_volume();
    // Keeps the set read in `dir` at `position`; the directory to walk next
    // when it is one.
    std::optional<pending_directory> keep(const pending_directory& dir, uint64_t position,
                                          const exfat::entry_set& set);
    bool write_content(const recovered_entry& entry, std::FILE* out);

    recovered_entries entries_; // by where each File entry lies; the root is 0
    // The scanned volume, open until the next scan or reset for recover_file.
    std::unique_ptr<platform::byte_source> source_;
    std::unique_ptr<exfat::volume> fs_;
};
