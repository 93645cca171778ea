// What the pages ask of the window that shows them: one call per button that
// leaves a page; the window decides which page comes next.
#pragma once

class page_owner {
public:
    virtual void on_click_home_start() = 0;
    virtual void on_click_home_resume() = 0;
    virtual void on_click_drive_refresh() = 0;
    virtual void on_click_drive_back() = 0;
    virtual void on_click_drive_scan() = 0;
    // The drive page added a disk image: both lists show it.
    virtual void on_disk_image_added() = 0;
    virtual void on_click_partition_back() = 0;
    virtual void on_click_volume_scan() = 0;
    virtual void on_click_volume_back() = 0;
    virtual void on_click_volume_refresh() = 0;
    virtual void on_click_recovery_back() = 0;
    // The volume page's Scan runs a deep scan (files by their content)
    // rather than a search for deleted files.
    virtual bool deep_scan_mode() const = 0;

protected:
    ~page_owner() = default;
};
