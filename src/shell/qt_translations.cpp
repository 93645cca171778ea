#include "shell/qt_translations.h"

#include "i18n/language_table.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QStringView>
#include <QTranslator>

namespace {

struct qt_language {
    QStringView code;
    QStringView locale;
};

// Qt's names for the program's languages other than English, Qt's own. Qt
// translates into Brazilian Portuguese and into traditional Chinese as written
// in Taiwan only.
const qt_language qt_languages[] = {
    {u"de", u"de"}, {u"fr", u"fr"}, {u"es", u"es"},    {u"cn", u"zh_CN"}, {u"hk", u"zh_TW"},
    {u"it", u"it"}, {u"jp", u"ja"}, {u"pt", u"pt_BR"}, {u"nl", u"nl"},    {u"ar", u"ar"},
};

} // namespace

bool install_qt_translations(QTranslator& translator)
{
    // Set once, the direction stays: Qt's Arabic would mirror every view,
    // while the pages keep their places and only their texts run right to left.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    const QString code = lang_code();
    for (const qt_language& language : qt_languages) {
        if (language.code != code)
            continue;
        return translator.load(QStringLiteral("qtbase_") + language.locale.toString(),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
               QCoreApplication::installTranslator(&translator);
    }
    return true;
}
