// The NTFS engine: asks the NTFS scanning library for every file record of a
// volume and keeps the directories and the deleted entries by record number.
#pragma once

#include "libntscan/ntscan.h"
#include "recovery/entry_tree.h"
#include "recovery/counted_engine.h"

constexpr int64_t ntfs_root_record = 5;
// Records 0-11 are the file system's own, never shown.
constexpr int64_t ntfs_last_system_record = 11;

class ntfs_recovery_c : public counted_engine_c {
    Q_OBJECT
public:
    explicit ntfs_recovery_c(QObject* parent = nullptr);
    ~ntfs_recovery_c() override;

    void reset() override;
    int recover_file(int64_t id, QString path) override;
    // A row without the deleted flag is a live file, copied from the mounted volume.
    int write_item(const recovery_item_s& item, const QString& path) override;
    int file_path(int64_t id, std::wstring* out) const override;

    // The share (0-100) of a deleted file's data that the volume still leaves
    // to be had, judged from where it lies without reading it; -1 when the
    // file has no data to judge.
    int recoverable_share(int64_t id);
    // The recoverable share of a deleted file; nothing of a live one.
    entry_notes notes_of(int64_t id) override;

    const recovered_entries& entries() const { return entries_; }
    result_tree results(const carved_listing&) const override { return result_tree::of_entries(entries_); }

    // "/dev/hd%c%d": disk letter from 'a', then the partition number.
    static QByteArray device_name(const volume_item_s& volume);
    // Gives an entry whose folder's record was not read (unreadable, torn or
    // beyond the table) the root as its folder, as the library does for one
    // whose folder was reused; a root that was not read becomes an empty one.
    // One bad record then hides nothing below it.
    static void adopt_orphans(recovered_entries& entries);

protected:
    void run() override;

private:
    void log_startup_failure(int result) const;

    ntscan::ntfs_scan_context_s context_{};
    recovered_entries entries_{{}, ntfs_root_record}; // by record number
};
