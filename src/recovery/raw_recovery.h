// The deep-scan engine: the carving library finds files on the volume by
// their content; each report becomes a record, grouped by its extension.
#pragma once

#include "libcarve/libcarve.h"
#include "recovery/carved_origins.h"
#include "recovery/names/remnant_index.h"
#include "recovery/deep_scope.h"
#include "recovery/raw_file.h"
#include "recovery/recovery_base.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class raw_recovery_c : public recovery_base_c {
    Q_OBJECT
public:
    // Extension text -> record indexes, in discovery order.
    using group_map = std::unordered_map<std::string, std::vector<int64_t>>;

    using recovery_base_c::recovery_base_c;
    ~raw_recovery_c() override;

    // The carving library's one-time set-up, done before the first scan.
    static void initialise_library();
    // The whole volume for the configured types until set.
    void set_scope(const deep_scope& scope) override { scope_ = scope; }

    void set_volume(const volume_item_s& volume) override;
    double progress() const override;
    void set_progress(double progress) override;
    void set_stop(int code) override;
    int stop_code() const override;
    int paused() const override;
    void set_paused(int flag) override;
    int64_t entries_read() const override { return 0; }
    int64_t unreadable_sectors() const override;
    // The records so far, readable while the scan adds to them.
    int64_t files_found() const override { return found_count.load(std::memory_order_relaxed); }
    void reset() override;
    // Copies exactly `size` bytes from the record's offset, zeros for the
    // sectors that fail (recovered_damaged); -1 when the volume ends first.
    int recover_file(int64_t id, QString path) override;

    // One file reported by the library.
    void on_found(const char* extension, int64_t offset, int64_t size);

    // "/" and a folder per extension, or the folders of the files' origins;
    // without the live files, when so listed.
    result_tree results(const carved_listing& listing) const override;
    entry_notes notes_of(int64_t id) override;
    bool carves() const override { return true; }
    // The device path, the records and what was judged of them, into a
    // scan-result file; 0 or -1.
    int save_results(const QByteArray& name) const override;
    // Replaces the records, groups and judgement by a scan-result file's.
    QString read_results(const QByteArray& name) override;

    const std::vector<raw_file_s>& found_records() const { return records; }
    const carved_origins& origins() const { return origins_; }
    const group_map& found_groups() const { return groups; }
    const QString& scanned_device() const { return device_path; }

protected:
    void run() override;

private:
    // What the scan found, judged once it ended: the records' origins, their
    // copies, which are live files, and the groups without the copies.
    void judge_found(const names::remnant_index& found);
    // Takes what was judged of the records, by record: origins, copies and
    // live marks, each of them empty where nothing told.
    void take_judgement(std::vector<std::optional<carved_origin>> origins, std::vector<int64_t> copy_of,
                        std::vector<uint8_t> live);

private:
    volume_item_s volume;
    libcarve::carve_control_s control;
    platform::job_control job_; // the scan's pause and stop
    group_map groups;
    std::vector<raw_file_s> records;
    carved_origins origins_;
    std::vector<int64_t> copy_of_; // by record: the first whose bytes it repeats, or -1
    std::unordered_map<int64_t, std::vector<int64_t>> copies_; // the copies of each first
    std::vector<uint8_t> live_;    // by record: it begins where a live file lies; empty where unknown
    QString device_path;
    std::atomic<int64_t> unreadable_{0}; // the last scan's, known at its end
    deep_scope scope_;
    std::atomic<int64_t> found_count{0};
};
