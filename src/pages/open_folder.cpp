/*
 * Shows a folder through a replaceable function kept in a function-local static, or else through
 * open_url, warning the user with the path when that fails.
 */
#include "pages/open_folder.h"

#include "i18n/lang_fill.h"
#include "shell/help_page.h"
#include "shell/warning_box.h"

#include <QUrl>

namespace {

folder_opener& current_opener()
{
    static folder_opener opener;
    return opener;
}

} // namespace

void open_folder(const QString& path)
{
    if (current_opener())
        current_opener()(path);
    else if (!open_url(QUrl::fromLocalFile(path)))
        warning_text_box(nullptr, lang_fill("folder_unavailable", path));
}

void set_folder_opener(folder_opener opener)
{
    current_opener() = std::move(opener);
}
