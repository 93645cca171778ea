// "Copy to image": copies a disk into an image file as the command line's
// `image` does, in a thread of its own, with a live sector map, the copy's
// figures, Stop and Resume (a new copy going on from the map), and at the
// end "Open the image".
#pragma once

#include "disk/disk_copy.h"
#include "disk/drive_list.h"
#include "disk/sector_map.h"
#include "platform/job_control.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QLabel;
class QPushButton;
class sector_map_view_c;

class image_copy_dialog_c : public QDialog {
    Q_OBJECT

public:
    // Copies `drive` into `output`, its map beside it as "<output>.map".
    image_copy_dialog_c(const drive_item_s& drive, const QString& output, QWidget* parent = nullptr);
    // Stops a copy still running and waits for its thread.
    ~image_copy_dialog_c() override;

    // Checks and starts the copy (afresh, or going on from the map), telling
    // a refusal or a want of room in a warning box; false when it did not
    // start.
    bool start();
    // Ends the copy at its next step; the map is saved.
    void stop();
    // A copy is running, until the dialog has taken its end.
    bool running() const { return thread_.joinable(); }

    const QString& output() const { return output_; }
    const sector_map_view_c& map_view() const { return *map_view_; }
    // The figures the dialog shows, one per line.
    QString figures_text() const;

    // Close: a copy still running is stopped first, its map saved.
    void reject() override;

signals:
    // "Open the image" was clicked: add the image to the disks.
    void open_image(const QString& output);

private:
    struct snapshot {
        imaging_figures figures;
        std::vector<cell_state> cells;
    };

    // On the copy's thread, in its reports.
    void take_snapshot(const imaging_figures& figures, bool reading);
    void on_tick();
    void on_ended();
    void show_snapshot();
    void show_buttons();

    drive_item_s drive_;
    QString output_;
    QString map_;
    std::unique_ptr<disk_copy> copy_;
    platform::job_control control_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
    imaging_end end_; // written by the copy's thread before ended_
    mutable std::mutex snapshot_mutex_;
    snapshot snapshot_;
    QTimer timer_;
    QElapsedTimer clock_;
    uint64_t rescued_at_start_ = 0;

    sector_map_view_c* map_view_ = nullptr;
    QLabel* figures_ = nullptr;
    QLabel* state_ = nullptr;
    QPushButton* btn_stop_ = nullptr;
    QPushButton* btn_resume_ = nullptr;
    QPushButton* btn_open_ = nullptr;
    QPushButton* btn_close_ = nullptr;
};
