#include "shell/help_page.h"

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
    return QUrl::fromLocalFile(QFileInfo(program_file(QStringLiteral("help/index.html"))).absoluteFilePath());
}

void open_url(const QUrl& url)
{
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void set_url_opener(url_opener hook)
{
    opener() = std::move(hook);
}
