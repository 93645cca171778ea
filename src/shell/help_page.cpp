/*
 * Finds the help page for the current language, falling back to the generic page. Locations are
 * opened through a test hook or, without one, the desktop's handler.
 */
#include "shell/help_page.h"

#include "i18n/language_table.h"
#include "i18n/program_files.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {

url_opener& opener()
{
    static url_opener hook;
    return hook;
}

} // namespace

QUrl help_page_url()
{
    QFileInfo page(program_file(QStringLiteral("help/index.%1.html").arg(lang_code())));
    if (!page.exists())
        page = QFileInfo(program_file(QStringLiteral("help/index.html")));
    return QUrl::fromLocalFile(page.absoluteFilePath());
}

bool open_url(const QUrl& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void set_url_opener(url_opener hook)
{
    opener() = std::move(hook);
}
