// Stands in for the main window: records which of its calls the pages make.
#pragma once

#include "pages/page_owner.h"

#include <QStringList>

// Each override appends a fixed name to calls and does nothing else, so a test can compare calls
// with the sequence of owner actions it expects.
class recording_owner : public page_owner {
public:
    QStringList calls;
    // The value deep_scan_mode returns; a test sets it before the page asks.
    bool deep = false;

    void on_click_home_start() override { calls << "home_start"; }
    void on_click_home_resume() override { calls << "home_resume"; }
    void on_click_volume_back() override { calls << "volume_back"; }
    void on_click_volume_refresh() override { calls << "volume_refresh"; }
    void on_click_volume_scan() override { calls << "volume_scan"; }
    void on_click_drive_scan() override { calls << "drive_scan"; }
    void on_click_drive_refresh() override { calls << "drive_refresh"; }
    void on_click_drive_back() override { calls << "drive_back"; }
    void on_disk_image_added() override { calls << "disk_image_added"; }
    void on_click_partition_back() override { calls << "partition_back"; }
    void on_click_recovery_back() override { calls << "recovery_back"; }
    bool deep_scan_mode() const override { return deep; }
};
