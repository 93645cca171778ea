// One scan session: the engine that holds the current results, made from
// the engine table's row that fits, and the protocol of a scan from its
// start to its handled end, shared by the recovery page and the command
// line. Headless; the callers show and ask.
#pragma once

#include "disk/volume_list.h"
#include "recovery/deep_scope.h"
#include "recovery/engine_table.h"
#include "recovery/recovery_stop.h"
#include "recovery/result_tree.h"

#include <QObject>
#include <QString>

#include <memory>

// How a scan ended, once its end has been handled.
struct scan_end {
    int stop_code = stop_none; // the code the caller gave, else the engine's
    bool found = false;        // the results make a tree
    int64_t unreadable_sectors = 0; // of the volume, that the scan went past
};

// How a start or restart went: the scan runs, or why it does not.
struct scan_start {
    enum outcome_t { started, busy, unreadable, no_engine };
    outcome_t outcome = started;
    QString why; // why the volume's bytes cannot be opened, when unreadable
    explicit operator bool() const { return outcome == started; }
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
    // Scans with the engines of `table`, which outlives the session.
    explicit scan_session(const engine_table& table = engines());

    // Starts a scan of `volume` with the engine that fits it, the carving one
    // when `deep`, narrowed by `scope`. Refused while a scan runs, when the
    // volume's bytes cannot be opened (an engine would find nothing there and
    // call it a result), or when no engine fits.
    scan_start start(const volume_item_s& volume, bool deep, const deep_scope& scope = {});
    // Scans the same volume again with the current choice, refused as above.
    scan_start restart();
    // The next scan carves; for the offer of a deep scan after nothing was found.
    void choose_deep() { deep_ = true; }
    // How the trees of carved results made from now on list their files.
    void list_carved(carved_layout layout) { listing_.layout = layout; }
    // Whether carved files still on the volume are left out: of the trees
    // made from now on, and of the tree in hand, made again.
    void hide_live(bool hide);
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
    // Ends an abandoned scan, then takes a scan-result file's records into
    // the engine of a deep scan, on the volume of `volumes` it names; false
    // with `error` when the file cannot be read, is refused, or names none
    // of them.
    bool load(const QString& file, const QList<volume_item_s>& volumes, load_error& error);
    // Writes the current results into a scan-result file; false when the
    // current engine keeps none there, or the file cannot be written.
    bool save(const QString& file) const;

    // True from the start of a scan until its end has been handled; the main
    // window asks before it leaves the recovery page meanwhile.
    bool busy() const { return busy_; }
    bool deep() const { return deep_; }
    // The current engine's name in the engine table; empty before any.
    QString engine_name() const { return row_ ? row_->name : QString(); }
    recovery_base_c& engine() const { return *engine_; }
    const volume_item_s& volume() const { return volume_; }
    // The tree of the handled results; empty when nothing was found.
    const result_tree& tree() const { return tree_; }

signals:
    // The current engine's end was handled.
    void ended(scan_end end);

private:
    scan_start start_engine();
    // Makes `engine`, of `row`, the current one, in place of the last.
    void take_engine(const engine_row& row, std::unique_ptr<recovery_base_c> engine);

    const engine_table& table_;
    recovery_stop_c none_;
    std::unique_ptr<recovery_base_c> made_;
    recovery_base_c* engine_ = &none_;
    const engine_row* row_ = nullptr;
    volume_item_s volume_;
    bool deep_ = false;
    deep_scope scope_;
    carved_listing listing_;
    bool busy_ = false;
    // The stop code given to the running scan. An engine's run() starts by
    // resetting its flags, so a code given in that first instant could be
    // lost; the end of the scan is judged by this one.
    int requested_stop_ = stop_none;
    result_tree tree_;
};
