#include "recovery/safe_name.h"

namespace {

constexpr qsizetype max_name_bytes = 255;
// An extension longer than this is shortened with the rest of the name.
constexpr qsizetype max_kept_extension = 16;

qsizetype utf8_bytes(QStringView text)
{
    return text.toUtf8().size();
}

// Drops whole characters from the end of `stem` until stem + extension fit.
QString shorten(QString stem, const QString& extension)
{
    const qsizetype room = max_name_bytes - utf8_bytes(extension);
    while (!stem.isEmpty() && utf8_bytes(stem) > room) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + extension;
}

// Where the extension that shortening keeps begins: the last dot, unless it
// starts the name (".profile" has none) or the extension is too long to keep;
// the name's length when there is none.
qsizetype kept_extension_start(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && name.size() - dot <= max_kept_extension ? dot : name.size();
}

} // namespace

QString safe_file_name(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return QString(qMax<qsizetype>(name.size(), 1), u'_');
    QString safe = name;
    for (QChar& c : safe)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    if (utf8_bytes(safe) <= max_name_bytes)
        return safe;
    const qsizetype dot = kept_extension_start(safe);
    return shorten(safe.left(dot), safe.mid(dot));
}

QString numbered_name(const QString& name, qint64 number)
{
    const qsizetype dot = kept_extension_start(name);
    const QString tail = QStringLiteral(" (%1)").arg(number) + name.mid(dot);
    return shorten(name.left(dot), tail);
}

QString destination_path(const QDir& folder, const QString& name)
{
    return folder.filePath(safe_file_name(name));
}
