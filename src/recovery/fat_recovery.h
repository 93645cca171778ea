// The FAT engine: walks every directory of a FAT volume through the FAT
// driver, deleted ones included, and keeps the directories and the deleted
// entries by start cluster.
#pragma once

#include "recovery/entry_tree.h"
#include "recovery/counted_engine.h"
#include "recovery/fat/fat_clock.h"

#include <memory>
#include <unordered_map>

namespace platform { class byte_source; }
struct fat_fs_s;
struct fat_dir_s;
struct fat_info_s;

class fat_recovery_c : public counted_engine_c {
    Q_OBJECT
public:
    explicit fat_recovery_c(QObject* parent = nullptr);
    ~fat_recovery_c() override;

    void reset() override;
    int recover_file(int64_t id, QString path) override;
    int file_path(int64_t id, std::wstring* out) const override;

    const recovered_entries& entries() const { return entries_; }
    result_tree results(const carved_listing&) const override { return result_tree::of_entries(entries_); }
    // Whether the entry `id` is a deleted file whose start cluster a live file
    // holds now.
    bool overwritten(int64_t id) const;
    entry_notes notes_of(int64_t id) override { return {overwritten(id), {}}; }

protected:
    void run() override;

private:
    struct open_directory;
    // Opens the volume's bytes and mounts its FAT.
    void mount_volume();
    bool open_root(open_directory& top);
    bool open_subdirectory(open_directory& frame);
    void walk_volume();
    // Reads one entry of `dir`: 1 for an entry, 0 at the end or on a failure.
    int next_entry(open_directory& dir, fat_info_s& info);
    // Flags the deleted files whose start cluster the FAT no longer marks free.
    void mark_overwritten();
    // True when the entry is stored under its key, newly or over the entry
    // there before.
    bool store(const recovered_entry& entry);

    recovered_entries entries_; // by start cluster; the root is 0
    // The scanned volume, open until the next scan or reset for recover_file.
    std::unique_ptr<platform::byte_source> source_;
    std::unique_ptr<fat_fs_s> fs_;
    fat_clock clock_;
};
