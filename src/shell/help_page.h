// The help page shipped with the program, and how the program opens
// locations in the desktop's own handler.
#pragma once

#include <QUrl>

#include <functional>

// "help/index.html" in the current folder, else in the installed data folder.
QUrl help_page_url();

// Opens `url` with the desktop's handler; the result is not reported.
void open_url(const QUrl& url);

// Tests see the locations instead of a browser; an empty function opens them again.
using url_opener = std::function<void(const QUrl& url)>;
void set_url_opener(url_opener opener);
