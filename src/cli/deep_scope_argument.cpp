/*
 * Narrows a deep_scope from the --types and --free-space options. Each reader returns true and
 * leaves the scope alone when its option is absent. On error it fills the caller's error string
 * and returns false, and the caller reports it.
 */
#include "cli/deep_scope_argument.h"

#include <QStringList>

#include <algorithm>

bool read_types(const arguments& args, deep_scope& scope, QString& error)
{
    if (!args.values.count(QStringLiteral("--types")))
        return true;
    // Names are trimmed and lowercased before they are compared, so " JPG" matches "jpg". An
    // unknown name is reported with the spelling the user typed.
    const std::vector<std::string> known = deep_scan_types();
    QStringList unknown;
    for (const QString& name : args.value("--types").split(u',', Qt::SkipEmptyParts)) {
        const std::string type = name.trimmed().toLower().toStdString();
        if (std::find(known.begin(), known.end(), type) == known.end())
            unknown << name;
        else
            scope.types.push_back(type);
    }
    // The reader also fails when no name survives the split. For example, "--types ," yields
    // nothing and gives "--types names no type", followed by the list of known types.
    if (unknown.isEmpty() && !scope.types.empty())
        return true;
    QStringList names;
    for (const std::string& type : known)
        names << QString::fromStdString(type);
    error = unknown.isEmpty() ? QStringLiteral("--types names no type")
                              : QStringLiteral("unknown type %1").arg(unknown.join(QStringLiteral(", ")));
    error += QStringLiteral("; the types are: %1").arg(names.join(u','));
    return false;
}

bool read_free_space(const arguments& args, const volume_item_s& volume, deep_scope& scope, QString& error)
{
    if (!args.has("--free-space"))
        return true;
    std::vector<platform::byte_run> runs;
    // scope.runs is replaced only on success; on failure the scope keeps whatever runs it had.
    if (!free_space_of(volume, runs)) {
        error = QStringLiteral("%1 holds no FAT or NTFS file system whose free clusters can be read: "
                               "--free-space needs one; scan without it to carve the whole volume")
                    .arg(volume.mount_path);
        return false;
    }
    scope.runs = std::move(runs);
    return true;
}
