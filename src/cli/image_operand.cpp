/*
 * Decides whether a command's first operand names an existing image file. If it does, it returns
 * the entry to give the image backend and the text that replaces the operand.
 */
#include "cli/image_operand.h"

#include <QFileInfo>

namespace {

bool takes(const cli_command& command, const char* operand)
{
    return QString::fromLatin1(command.operands).contains(QLatin1String(operand));
}

} // namespace

std::optional<image_operand> image_operand_of(const cli_command& command, const arguments& args)
{
    const bool volume = takes(command, "VOLUME");
    // Only commands whose operands mention VOLUME or begin with DISK qualify. For example, scan,
    // recover and image qualify, while load and disks do not.
    if (args.positional.isEmpty() || !(volume || QString::fromLatin1(command.operands).startsWith("DISK")))
        return std::nullopt;
    QString word = args.positional.front();
    QString partition;
    // A real file whose name contains '#' is kept whole. Otherwise "disk.img#2" splits into
    // "disk.img" and partition "2". Only VOLUME commands split at '#'.
    if (const qsizetype hash = word.lastIndexOf(u'#'); volume && hash >= 0 && !QFileInfo(word).isFile()) {
        partition = word.mid(hash + 1);
        word.truncate(hash);
    }
    // "disk.img@4096": options of the image after its path, as ZORVANE_DISKS takes them.
    const QString path = QFileInfo(word).isFile() ? word : word.section(u'@', 0, 0);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    // For a volume, the replacement is "#" plus the partition, so a plain "disk.img" gives "#".
    // For a disk, it is "0".
    return image_operand{word.toStdString(), volume ? u'#' + partition : QStringLiteral("0")};
}
