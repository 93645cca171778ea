/*
 * Finds where the program's own files are read from. program_folder resolves the running
 * executable through /proc/self/exe, and installed_data_folder appends the ZORVANE_DATA_FROM_BIN
 * path to that folder. program_file tries the current folder, then those two folders.
 */
#include "i18n/program_files.h"

#include <QDir>
#include <QFileInfo>

QString program_folder()
{
    // The link names the running program before any QCoreApplication exists.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
}

QString installed_data_folder()
{
    const QString program = program_folder();
    if (program.isEmpty())
        return {};
    const QFileInfo folder(program + QStringLiteral("/" ZORVANE_DATA_FROM_BIN));
    return folder.isDir() ? folder.canonicalFilePath() : QString();
}

QString program_file(const QString& name)
{
    if (QFileInfo::exists(name))
        return name;
    for (const QString& folder : {program_folder(), installed_data_folder()})
        if (!folder.isEmpty() && QFileInfo::exists(folder + u'/' + name))
            return folder + u'/' + name;
    // A file found in the current folder and a file found nowhere both give this bare name, and
    // settings_file treats the two alike.
    return name;
}
