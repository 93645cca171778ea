// The partition search worker: finds lost NTFS and FAT32 partitions on a disk
// by their boot sectors, and writes them into a new sector 0 on request.
#pragma once

#include "disk/drive_list.h"
#include "partition/mbr_entries.h"
#include "partition/partition_item.h"
#include "partition/sector_0.h"
#include "platform/job_control.h"

#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <optional>

class partition_repair_c : public QThread {
    Q_OBJECT

public:
    explicit partition_repair_c(QObject* parent = nullptr);
    ~partition_repair_c() override;

    // The disk the next run scans and the repair writes; a copy, so that a
    // rebuilt drive list cannot pull it away. Refused (-1) while running.
    int set_drive(const drive_item_s& drive);

    // The search itself; run() calls it with the drive set. Returns -1 when
    // the disk cannot be opened, else 0.
    int scan(const drive_item_s& drive);
    // Why the last search could not read its disk, in the command line's
    // words (cannot_read_disk); empty when it could. Read once it has ended.
    const QString& refusal() const { return refusal_; }

    // Writes sector 0 of the drive from the found list, after saving its old
    // content to the backup folder. Returns 0 when all 512 bytes were written,
    // -1 when nothing or not all was (also while running, without a drive, on
    // a disk without 512-byte sectors or a read-only image, or when no found
    // partition gets a slot: see table_partitions()).
    int repair();
    // The drive is a read-only container image: repair() writes nothing.
    bool read_only_image() const { return drive_ && is_read_only_image(*drive_); }
    // Where the last repair saved the old sector 0; empty when it saved none.
    const QString& backup_path() const { return last_write_.backup_path; }
    // What the system made of the table the last repair wrote.
    const platform::table_reread& reread() const { return last_write_.reread; }
    // The entries of the disk's current table that the repair would drop
    // (dropped_entries of its sector 0 and the table of the found list);
    // none when there is no drive or its sector 0 cannot be read.
    std::optional<QList<mbr_entry>> dropped_entries() const;

    // Ends a running scan before its next read and waits for the thread to end.
    // Every partition found so far stays in the list.
    void stop();

    // Safe to call from any thread while the worker appends: a copy of the
    // found list, in the order found (ascending start sector).
    QList<partition_item_s> found() const;
    qsizetype found_count() const;
    // Share of the disk passed, 0.0 to 1.0.
    double progress() const { return job_.progress(); }
    // Sectors of the drive the search could not read: read errors, and the
    // rest of a disk that ended before the drive's size.
    uint64_t unread_sectors() const { return unread_.load(); }
    // The last search ran to the drive's end and read every sector of it.
    bool complete() const { return finished_.load() && unread_.load() == 0; }

signals:
    void partition_found();

protected:
    void run() override;

private:
    void clear_found();
    void append_found(const partition_item_s& partition);

    std::optional<drive_item_s> drive_;
    QString refusal_;
    sector_0_write last_write_;
    // Held only to append or to copy the list; copies share the elements
    // until the next append, so a reader never waits on a disk read.
    mutable QMutex found_mutex_;
    QList<partition_item_s> found_;
    std::atomic<uint64_t> unread_{0};
    std::atomic<bool> finished_{false};
    platform::job_control job_;
};
