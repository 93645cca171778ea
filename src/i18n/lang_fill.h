// Language texts with values filled in, readable in either direction.
#pragma once

#include "i18n/language_table.h"

#include <QString>
#include <Qt>

#include <string>

// The current language's writing direction (right to left for Arabic).
Qt::LayoutDirection lang_direction();

// `text` set apart from what surrounds it (FSI ... PDI), so a number, a path
// or a name keeps its own direction inside a sentence of the other one.
QString isolated(const QString& text);

// The text under `key` with %1, %2, ... replaced by `values`, each isolated.
template <typename... Values>
QString lang_fill(const std::string& key, const Values&... values)
{
    return lang_text(key).arg(isolated(values)...);
}

// The text under `key`, a label ending where its value begins ("Scanned:"),
// then `value`, isolated.
QString lang_label(const std::string& key, const QString& value);
