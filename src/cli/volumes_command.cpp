#include "cli/commands.h"
#include "cli/output.h"
#include "disk/format_size.h"
#include "disk/volume_list.h"

#include <QJsonArray>
#include <QJsonObject>

int command_volumes(const arguments& args)
{
    enumerate_volumes();
    const QList<volume_item_s>& volumes = volume_list();
    QJsonArray list;
    std::vector<QStringList> rows = {{"#", "mount path", "label", "file system", "size", "free", "disk",
                                      "partition", "volume name"}};
    for (qsizetype row = 1; row < volumes.size(); ++row) {
        const volume_item_s& v = volumes[row];
        list.append(QJsonObject{
            {"device_name", v.device_name},
            {"volume_name", v.volume_name},
            {"label", v.label},
            {"file_system", v.file_system},
            {"mount_path", v.mount_path},
            {"total_bytes", qint64(v.total_bytes)},
            {"free_bytes", qint64(v.free_bytes)},
            {"partition_bytes", qint64(v.partition_bytes)},
            {"partition_number", v.partition_number},
            {"disk_number", v.disk_number},
        });
        // Without a file system, or one named by udev alone (a volume that
        // cannot be read and is not mounted), nothing tells what is free.
        const QString free = v.total_bytes == 0 ? QStringLiteral("-") : format_size(v.free_bytes);
        rows.push_back({QString::number(row), v.mount_path, v.label, v.file_system,
                        format_size(scanned_length(v)), free,
                        QString::number(v.disk_number), QString::number(v.partition_number),
                        v.volume_name});
    }
    if (args.has("--json"))
        print_json(QJsonDocument(list));
    else if (volumes.size() <= 1)
        print_line(QStringLiteral("no volumes"));
    else
        print_table(rows);
    // A disk whose volumes are missing because it cannot be read is said;
    // with no volume at all for that reason, the list could not be had.
    for (const QString& refusal : volume_list_refusals())
        fail(refusal);
    return volumes.size() <= 1 && !volume_list_refusals().isEmpty() ? exit_failure : exit_ok;
}
