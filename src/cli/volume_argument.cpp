/*
 * Resolves a VOLUME argument to a copy of an entry in the freshly enumerated volume list. A number
 * is taken as a row, "#N" or "#" as a partition of the image operand, and anything else as a mount
 * path or volume name. Row 0 of the list is never chosen; every search starts at row 1.
 */
#include "cli/volume_argument.h"

namespace {

bool find_image_volume(const QString& partition, const QList<volume_item_s>& volumes, volume_item_s& volume,
                       QString& error)
{
    // A bare "#" picks the only volume, which means the list must hold exactly two rows; the error
    // counts the volumes without row 0.
    if (partition.isEmpty()) {
        if (volumes.size() == 2) {
            volume = volumes[1];
            return true;
        }
        error = QStringLiteral("the image holds %1 volumes: name one as IMAGE#N (see zorvane-cli volumes)")
                    .arg(volumes.size() - 1);
        return false;
    }
    bool is_number = false;
    // A non-numeric N skips the loop and reaches the error; otherwise the first row with that
    // partition number wins.
    const int number = partition.toInt(&is_number);
    for (qsizetype i = 1; is_number && i < volumes.size(); ++i) {
        if (volumes[i].partition_number == number) {
            volume = volumes[i];
            return true;
        }
    }
    error = QStringLiteral("the image has no partition %1 (see zorvane-cli volumes)").arg(partition);
    return false;
}

} // namespace

bool find_volume(const QString& argument, volume_item_s& volume, QString& error)
{
    enumerate_volumes();
    const QList<volume_item_s>& volumes = volume_list();
    bool is_number = false;
    // Any numeric argument is treated as a row and never as a name; 0 and rows past the end are
    // refused.
    const int row = argument.toInt(&is_number);
    if (is_number) {
        if (row >= 1 && row < volumes.size()) {
            volume = volumes[row];
            return true;
        }
        error = QStringLiteral("no volume %1 (see zorvane-cli volumes)").arg(row);
        return false;
    }
    // "#N", "#": partition N of an image named as the operand, or its one volume.
    if (argument.startsWith(u'#'))
        return find_image_volume(argument.mid(1), volumes, volume, error);
    QString name = argument;
    if (name.startsWith(QLatin1String("\\\\?\\")) && !name.endsWith(u'\\'))
        name += u'\\';
    for (qsizetype i = 1; i < volumes.size(); ++i) {
        if (volumes[i].mount_path == argument || volumes[i].volume_name == name) {
            volume = volumes[i];
            return true;
        }
    }
    error = QStringLiteral("no volume '%1' (see zorvane-cli volumes)").arg(argument);
    return false;
}
