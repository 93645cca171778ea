/*
 * Formats seconds as m:ss, or as h:mm:ss from one hour on: 7385 gives "2:03:05".
 */
#include "disk/duration_text.h"

QString duration_text(uint64_t seconds)
{
    const uint64_t hours = seconds / 3600;
    const QString minutes_seconds =
        QStringLiteral("%1:%2").arg(seconds / 60 % 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours ? QStringLiteral("%1:%2").arg(hours).arg(minutes_seconds, 5, QLatin1Char('0'))
                 : minutes_seconds;
}
