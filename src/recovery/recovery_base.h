// The interface of every file-recovery engine: a worker thread whose run()
// performs one whole scan, polled by the recovery page through these operations.
#pragma once

#include "disk/volume_list.h"
#include "recovery/deep_scope.h"
#include "recovery/recovery_item.h"
#include "recovery/recovery_thread.h"
#include "recovery/result_tree.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// What stop_code() means once the thread has finished.
enum recovery_stop : int {
    stop_none = 0,     // the scan may go on, or ran to its end
    stop_nothing = 1,  // never stored: nothing to do
    stop_abandon = 2,  // the page was left: results are discarded
    stop_by_user = 3,  // the Stop button: results so far are shown
};

// What recover_file gives besides a negative failure.
enum recover_result : int {
    recovered = 0,
    recovered_damaged = 1, // written whole, with zeros where the volume could not be read
};

// What a scan judged of one entry besides its row, where its engine judges it.
struct entry_notes {
    // A deleted file whose first cluster a live file holds now (FAT, exFAT).
    std::optional<bool> overwritten;
    // The share (0-100) of a deleted file's data that the volume still
    // leaves to be had; -1 when it has no data to judge (NTFS).
    std::optional<int> recoverable;
    // A carved file: the name it was found as ("%08llu.EXT"), and where it
    // came from when what was left of the file system told.
    std::optional<QString> found_as{};
    std::optional<carved_origin> origin{};
    // Files carved with the same bytes, listed under this one only.
    std::vector<int64_t> copies{};
    // It begins where the volume's file system holds a live file; unset
    // where the volume has no file system that tells.
    std::optional<bool> live{};
};

// The page (or the command line) sets the flags and reads the progress and
// the counters while the scan thread runs; the scan thread only reads the
// flags. reset() and the results belong to whichever side the thread is not:
// the caller before start() and after wait(), the scan thread in between.
class recovery_base_c : public recovery_thread_c {
    Q_OBJECT
public:
    using recovery_thread_c::recovery_thread_c;

    virtual void set_volume(const volume_item_s& volume) = 0;
    virtual double progress() const = 0;
    virtual void set_progress(double progress) = 0;
    virtual void set_stop(int code) = 0;
    virtual int stop_code() const;
    virtual int paused() const = 0;
    virtual void set_paused(int flag) = 0;
    virtual int64_t entries_read() const = 0;
    // Progress, flags and counters to 0; results emptied; the volume kept.
    // Called with the engine idle. A scan clears its progress, counters and
    // results as it starts but keeps the flags: a pause or a stop given
    // between reset() and the scan's first step holds.
    virtual void reset() = 0;
    // Writes entry `id` to `path`, creating or truncating it: a recover_result,
    // or negative on failure.
    virtual int recover_file(int64_t id, QString path) = 0;
    // Writes the file of a row of the results to `path`, as recover_file does.
    virtual int write_item(const recovery_item_s& item, const QString& path);
    // Appends where entry `id` lives on the mounted volume; 0, or -1.
    virtual int file_path(int64_t id, std::wstring* out) const;
    virtual int64_t files_found() const;
    // Sectors of the volume the scan could not read and went past.
    virtual int64_t unreadable_sectors() const;

    // The folder tree of the results in hand; empty when they make none.
    // Called with the engine idle; the tree points into the results.
    virtual result_tree results(const carved_listing& listing) const;
    virtual entry_notes notes_of(int64_t id);
    // True for the engine that finds files by their content: it reads no
    // entries, and its results go to a scan-result file and come back.
    virtual bool carves() const;
    // What the next scans look at, for the carving engine; the others look
    // at the whole file system.
    virtual void set_scope(const deep_scope& scope);
    // The results, into a scan-result file; 0, or -1 when they cannot be
    // written or this engine keeps none there.
    virtual int save_results(const QByteArray& name) const;
    // Takes a scan-result file's results and returns the device path it
    // names; an empty text, changing nothing, when the file is refused.
    virtual QString read_results(const QByteArray& name);

protected:
    // A thread may not be destroyed while it runs: each engine's destructor
    // calls this first, so a scan still going at exit ends at its next check.
    void stop_and_wait();
};
