#include "i18n/lang_fill.h"

Qt::LayoutDirection lang_direction()
{
    return lang_code() == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
}

QString isolated(const QString& text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}
