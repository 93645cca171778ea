/*
 * Sets the layout direction for the current language and wraps values in Unicode isolate marks so
 * that labels read correctly either way.
 */
#include "i18n/lang_fill.h"

Qt::LayoutDirection lang_direction()
{
    return lang_code() == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
}

QString isolated(const QString& text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

QString lang_label(const std::string& key, const QString& value)
{
    const QString label = lang_text(key);
    // The label gets exactly one space before its value, whether or not the translation ends with
    // one.
    return (label.endsWith(u' ') ? label : label + u' ') + isolated(value);
}
