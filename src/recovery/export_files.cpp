/*
 * Exports each chosen file with export_item, putting it into the folder recreated for its place in
 * the results, or into `to` when flat. It collects the list indexes of rows that failed and of
 * rows written damaged. listed_path builds the path the results show for a file.
 */
#include "recovery/export_files.h"

#include "recovery/export_folders.h"
#include "recovery/export_item.h"

export_report export_files(recovery_base_c& engine, const result_tree& tree,
                           const std::vector<chosen_file>& files, const QString& to, bool flat,
                           const export_step& step)
{
    export_folders folders(tree, to);
    export_report report;
    for (size_t i = 0; i < files.size(); ++i) {
        if (step)
            step(i);
        const QString folder = flat ? to : folders.folder(files[i].folder);
        // A row that cannot be written is counted; the others still go.
        const int result = folder.isEmpty() ? -1 : export_item(engine, QDir(folder), files[i].item);
        if (result < 0)
            report.failed.push_back(i);
        else if (result == recovered_damaged)
            report.damaged.push_back(i);
    }
    return report;
}

QString listed_path(const result_tree& tree, const chosen_file& file)
{
    QString folder = tree.path(file.folder);
    // The slash is added only when missing, so a file in the root gives "/name" and not "//name".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + file.item.name;
}
