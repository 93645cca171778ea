// The process-wide list of physical disks; entry 0 is the header entry.
#pragma once

#include "platform/device.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

struct drive_item_s {
    QString path;       // "\\.\PhysicalDriveN"; empty in the header entry
    uint64_t size = 0;  // geometry product, bytes
    std::shared_ptr<const platform::disk_geometry> geometry; // null in the header entry
    QString description; // "/dev/sdb, SanDisk Ultra, 29.82G": what stands behind the path
    QString container{}; // "EnCase image": a container image, only ever read; empty otherwise
};
Q_DECLARE_METATYPE(drive_item_s)

QList<drive_item_s>& drive_list();

// "\\.\PhysicalDrive1 (/dev/sdb, SanDisk Ultra, 29.82G)", as the user is shown a disk.
QString described_path(const drive_item_s& drive);
// The N of \\.\PhysicalDriveN, the number the command line and the help
// give the disk; not its row, since a disk that cannot be queried has none.
int disk_number(const drive_item_s& drive);

// A disk enumerate_drives() left out, and why.
struct left_out_drive {
    enum kind_t {
        cannot_open,     // detail: why the open failed ("cannot open disk.vmdk as a VMDK image: ...")
        changed,         // detail: what its name stands for now ("is now /dev/sdc")
        no_geometry,     // its geometry cannot be read; no detail
    } kind = cannot_open;
    QString path; // "\\.\PhysicalDriveN"
    QString detail{};
};

// Rebuilds the drive list: header entry, then disks 0..9 in order, leaving out
// each that cannot be opened or queried. Returns 0.
int enumerate_drives();
// The disks the last enumerate_drives() left out.
const QList<left_out_drive>& drives_left_out();
// Why a disk was left out, in English:
// "\\.\PhysicalDrive0: cannot open disk.vmdk as a VMDK image: ...".
QString left_out_text(const left_out_drive& drive);
