// One scan session: the engines, which of them holds the current results, and
// the protocol of a scan from its start to its handled end, shared by the
// recovery page and the command line. Headless; the callers show and ask.
#pragma once

#include "disk/volume_list.h"
#include "recovery/engine_kind.h"
#include "recovery/exfat_recovery.h"
#include "recovery/fat_recovery.h"
#include "recovery/ntfs_recovery.h"
#include "recovery/raw_recovery.h"
#include "recovery/recovery_stop.h"
#include "recovery/result_tree.h"

#include <QObject>
#include <QString>

// True from the start of a file scan until its end has been handled; the main
// window asks before it leaves the recovery page meanwhile.
extern bool recovery_busy;

// How a scan ended, once its end has been handled.
struct scan_end {
    int stop_code = stop_none; // the code the caller gave, else the engine's
    bool found = false;        // the results make a tree
    int64_t unreadable_sectors = 0; // of the volume, that the scan went past
};

// Why a scan-result file was not loaded.
struct load_error {
    enum reason_t { unreadable, not_a_result, volume_absent };
    reason_t reason = unreadable;
    QString device; // the volume the file names, when it is absent
    // The reason in English, for the command line.
    QString text(const QString& file) const;
};

class scan_session : public QObject {
    Q_OBJECT
public:
    scan_session();
    ~scan_session() override;

    // Starts a scan of `volume` with the engine that fits it, the carving one
    // when `deep`, narrowed by `scope`. False while a scan runs or when no
    // engine fits.
    bool start(const volume_item_s& volume, bool deep, const deep_scope& scope = {});
    // Scans the same volume again with the current choice; false while busy.
    bool restart();
    // The next scan carves; for the offer of a deep scan after nothing was found.
    void choose_deep() { deep_ = true; }
    // The Stop button: the scan ends at its next check and its results stay.
    void stop();
    // The page is left: the scan ends at its next check, results discarded.
    void abandon();
    // Waits for an abandoned scan to end and forgets it.
    void finish_abandoned();
    // Pauses a running scan, or resumes a paused one; false when none runs.
    bool toggle_pause();
    // Handles the current engine's end once: judges its stop code and builds
    // the tree, after waiting for the engine's thread to end. Called on the
    // engine's finished signal, or by a caller that waited itself. Without a
    // busy scan it changes nothing and tells how the results in hand stand (a
    // load's, say).
    scan_end finish();
    // Empties the results, unless a scan or `exporting` still uses them.
    void clear(bool exporting);
    // Ends an abandoned scan, then takes a scan-result file's records into the
    // carving engine, on the volume of `volumes` it names; false with `error`
    // when the file cannot be read, is refused, or names none of them.
    bool load(const QString& file, const QList<volume_item_s>& volumes, load_error& error);

    bool busy() const { return recovery_busy; }
    bool deep() const { return deep_; }
    engine_kind kind() const { return kind_; }
    recovery_base_c& engine() const { return *engine_; }
    fat_recovery_c& fat() { return fat_; }
    exfat_recovery_c& exfat() { return exfat_; }
    raw_recovery_c& raw() { return raw_; }
    ntfs_recovery_c& ntfs() { return ntfs_; }
    const volume_item_s& volume() const { return volume_; }
    // The tree of the handled results; empty when nothing was found.
    const result_tree& tree() const { return tree_; }

signals:
    // The current engine's end was handled.
    void ended(scan_end end);

private:
    bool start_engine();
    recovery_base_c& engine_of(engine_kind kind);
    void build_tree();

    fat_recovery_c fat_;
    exfat_recovery_c exfat_;
    ntfs_recovery_c ntfs_;
    raw_recovery_c raw_;
    recovery_stop_c none_;
    recovery_base_c* engine_ = &none_;
    engine_kind kind_ = engine_none;
    volume_item_s volume_;
    bool deep_ = false;
    // The stop code given to the running scan. An engine's run() starts by
    // resetting its flags, so a code given in that first instant could be
    // lost; the end of the scan is judged by this one.
    int requested_stop_ = stop_none;
    result_tree tree_;
};

// The engine's name in the JSON output: "fat", "exfat", "ntfs" or "raw".
QString engine_name(engine_kind kind);
