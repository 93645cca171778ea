// The help page shipped with the program, and how the program opens
// locations in the desktop's own handler.
#pragma once

#include <QUrl>

#include <functional>

// The help page in the current language ("help/index.<code>.html"), else the
// English one ("help/index.html"); each read from the current folder, else
// from the installed data folder.
QUrl help_page_url();

// Opens `url` with the desktop's handler; false when nothing could open it.
bool open_url(const QUrl& url);

// Tests see the locations instead of a browser, and answer whether they were
// opened; an empty function opens them again.
using url_opener = std::function<bool(const QUrl& url)>;
void set_url_opener(url_opener opener);
