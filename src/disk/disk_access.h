// Whether a disk may be read, in the words both programs tell the user.
#pragma once

#include <QString>

// Why the platform's last open of a disk on this thread failed, to follow a
// message (": <why>"); empty when it did not say.
QString open_failure();

// "cannot open <path> for reading: <why>", after an open of `path` on this
// thread has failed.
QString cannot_read_disk(const QString& path);

// Opens the disk at `path` for reading, as the searches do, and closes it:
// empty when it can be read, else cannot_read_disk().
QString disk_read_refusal(const QString& path);

