/*
 * Offers three choosers that all go through run. run picks the start folder, asks either a test
 * hook or a real QFileDialog, and remembers the folder of any non-empty answer. The hook and the
 * last folder are function-local statics shared by every chooser, so a choice made in one moves
 * where the next one opens.
 */
#include "shell/file_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>

#include <algorithm>

namespace {

file_dialog_answerer& answerer()
{
    // Empty until set_file_dialog_answerer stores a function. While it is empty, ask shows a real
    // dialog.
    static file_dialog_answerer hook;
    return hook;
}

// The folder of the last path the user chose, in any chooser.
QString& last_folder()
{
    static QString folder;
    return folder;
}

// Where a chooser opens: the last folder the user chose; else the caller's
// start, unless that is merely the current folder or the program's own,
// which mean nothing to the user: then the home folder.
QString start_folder(const QString& requested)
{
    if (!last_folder().isEmpty())
        return last_folder();
    // cleanPath drops a trailing separator, so both "/x/" and "/x" match a current folder of /x.
    const QString path = QDir::cleanPath(requested);
    if (requested.isEmpty() || path == QDir::currentPath() ||
        path == QDir::cleanPath(QCoreApplication::applicationDirPath()))
        return QDir::homePath();
    // The caller's start is returned as given, not cleaned.
    return requested;
}

QString ask(QWidget* parent, const file_dialog_request& request)
{
    // The hook receives the request with the start that run has already chosen.
    if (answerer())
        return answerer()(request);
    QFileDialog dialog(parent, request.caption, request.start, request.filter);
    switch (request.kind) {
    case file_dialog_request::existing_directory:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case file_dialog_request::save_file:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectNameFilter(request.selected_filter);
        break;
    case file_dialog_request::open_file:
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.selectNameFilter(request.selected_filter);
        break;
    }
    fit_translated_texts(dialog);
    // Cancel or closing the dialog gives an empty string, the same answer a hook gives for Cancel.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) yields an empty string when nothing was selected, instead of failing.
    return dialog.selectedFiles().value(0);
}

QString run(QWidget* parent, file_dialog_request request)
{
    request.start = start_folder(request.start);
    const QString chosen = ask(parent, request);
    // A cancelled chooser leaves the remembered folder alone. A chosen directory is remembered
    // itself; for a file, only its folder is kept, so "/a/b/c.txt" stores "/a/b".
    if (!chosen.isEmpty())
        last_folder() = request.kind == file_dialog_request::existing_directory
                            ? QDir::cleanPath(chosen)
                            : QFileInfo(chosen).absolutePath();
    return chosen;
}

} // namespace

void fit_translated_texts(QFileDialog& dialog)
{
    if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = tree->header();
        for (int section = 0; section < header->count(); ++section)
            header->resizeSection(section, std::max(header->sectionSize(section), header->sectionSizeHint(section)));
    }
    if (auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar")))
        sidebar->setMinimumWidth(sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + 4);
}

QString choose_existing_directory(QWidget* parent, const QString& caption, const QString& start)
{
    return run(parent, {file_dialog_request::existing_directory, caption, start, {}, {}});
}

QString choose_save_file(QWidget* parent, const QString& caption, const QString& start,
                         const QString& filter, const QString& selected_filter)
{
    return run(parent, {file_dialog_request::save_file, caption, start, filter, selected_filter});
}

QString choose_open_file(QWidget* parent, const QString& caption, const QString& start,
                         const QString& filter, const QString& selected_filter)
{
    return run(parent, {file_dialog_request::open_file, caption, start, filter, selected_filter});
}

void set_file_dialog_answerer(file_dialog_answerer hook)
{
    answerer() = std::move(hook);
}
