// The partition search worker: finds lost partitions on a disk by their boot
// sectors and superblocks, and writes them into a new partition table on
// request.
#pragma once

#include "disk/drive_list.h"
#include "partition/current_table.h"
#include "partition/partition_item.h"
#include "partition/search_state.h"
#include "partition/sector_writes.h"
#include "partition/table_choice.h"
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
    // Why the last search could not read its disk (in the command line's
    // words, cannot_read_disk) or use or keep its state file; empty when it
    // could. Read once it has ended.
    const QString& refusal() const { return refusal_; }

    // What a repair would write, asked before it: the table chosen, and the
    // entries of the disk's current table it would drop.
    struct plan {
        table_choice choice;
        QList<table_entry> dropped;
        disk_tables disk;
        // The disk ends before where its surviving GPT puts a copy: it is
        // not the disk the table was made for, and nothing is written.
        bool shrunk = false;
    };
    // The repair of the found list: in `wanted`, else in the scheme the disk
    // has or had (a GPT where one or its protective slot survives, or where a
    // partition ends beyond 32-bit sectors; an MBR otherwise). None without a
    // drive, while running, or when the disk's current table cannot be read.
    std::optional<plan> plan_repair(std::optional<table_scheme> wanted) const;
    // Writes the table of `plan` (table_sectors), after saving every sector
    // it replaces to one backup file. Returns 0 when all of it was written,
    // -1 when nothing or not all was (also while running, on a read-only
    // image, or when the plan keeps no partition or the disk shrank).
    int repair(const plan& plan);
    // The drive is a read-only container image: repair() writes nothing.
    bool read_only_image() const { return drive_ && is_read_only_image(*drive_); }
    // Where the last repair saved the sectors it replaced; empty when it saved none.
    const QString& backup_path() const { return last_write_.backup_path; }
    // What the system made of the table the last repair wrote.
    const platform::table_reread& reread() const { return last_write_.reread; }
    // What the last repair wrote.
    const sectors_write& last_write() const { return last_write_; }

    // The next searches keep where they stand in the state file at `path`,
    // every few seconds and when they end, and start from where it says: a
    // search stopped goes on, one finished lists what it found without
    // reading again. The file must be of the same disk.
    void keep_state_in(const std::string& path);
    // Pauses and stops the search, for whoever stops it from outside.
    platform::job_control& control() { return job_; }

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
    // The state to start from: `fresh`, or the one the state file keeps;
    // none, with the refusal set, when that file cannot be used.
    std::optional<search_state> kept_state(const search_state& fresh);
    // Saves `state` into the state file, if any; false, with the refusal
    // set, when it could not.
    bool keep_state(const search_state& state);
    void clear_found();
    void append_found(const partition_item_s& partition);

    std::optional<drive_item_s> drive_;
    QString refusal_;
    sectors_write last_write_;
    // Held only to append or to copy the list; copies share the elements
    // until the next append, so a reader never waits on a disk read.
    mutable QMutex found_mutex_;
    QList<partition_item_s> found_;
    std::atomic<uint64_t> unread_{0};
    std::atomic<bool> finished_{false};
    platform::job_control job_;
    std::optional<platform::job_checkpoint> checkpoint_;
};
