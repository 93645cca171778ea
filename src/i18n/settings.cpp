/*
 * Holds the process-wide settings object and loads the language texts from it. load_settings must
 * run first, because save_settings writes through the object it creates. load_settings opens the
 * file chosen by settings_file, reads both keys and settles the language. It then loads English
 * before the chosen language, so keys the chosen section lacks keep their English texts.
 */
#include "i18n/settings.h"

#include "i18n/language_file.h"
#include "i18n/program_files.h"
#include "i18n/registry_key.h"

#include <QStandardPaths>

#include <iterator>

QSettings* settings = nullptr;
QString recovery_folder;
QString language;

QString settings_file()
{
    const QString language_file = program_file(QStringLiteral("language.ini"));
    // The language file came from the current folder, or from nowhere, so the settings stay in the
    // current folder too.
    if (language_file == QLatin1String("language.ini"))
        return QStringLiteral("Zorvane.ini");
    const QString program = program_folder();
    // The language file came from the program's own folder, so the settings go beside it.
    if (!program.isEmpty() && language_file == program + QStringLiteral("/language.ini"))
        return program + QStringLiteral("/Zorvane.ini");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QStringLiteral("Zorvane.ini") : config + QStringLiteral("/Zorvane/Zorvane.ini");
}

int load_settings()
{
    // On the first call settings is still null, and deleting it does nothing.
    delete settings;
    settings = new QSettings(settings_file(), QSettings::IniFormat);
    recovery_folder = settings->value(QStringLiteral("recovery_folder")).toString();
    language = settings->value(QStringLiteral("language")).toString();
    if (language.isEmpty()) {
        if (std::optional<QString> name = registry_language()) {
            language = *name;
            // Written at once, so later starts find the language in the file and do not query the
            // registry again.
            settings->setValue(QStringLiteral("language"), language);
            settings->sync();
        } else {
            language = QStringLiteral("English");
        }
    }
    // Only the second call sets lang_index, and its entries overwrite the English ones key by key.
    load_language(QStringLiteral("English"), false);
    load_language(language, true);
    return 0;
}

int save_settings()
{
    settings->setValue(QStringLiteral("recovery_folder"), recovery_folder);
    settings->setValue(QStringLiteral("language"), language);
    settings->sync();
    return 0;
}

std::optional<QString> registry_language()
{
    // By the number the value holds, from 1.
    static const char16_t* const names[] = {
        u"English", u"Deutsch", u"Español", u"Français", u"Italiano",
        u"日本語", u"简体中文", u"繁體中文", u"Nederlands", u"Português",
        u"العربية",
    };
    registry_key key;
    if (key.create() != 0)
        return std::nullopt;
    uint32_t number = 0; // stays 0, no language, when the value cannot be read
    key.query_number(QStringLiteral("language"), number);
    key.close();
    // With 11 names, the number 3 gives names[2], "Español", while 0 or 12 give none.
    if (number < 1 || number > std::size(names))
        return std::nullopt;
    return QString::fromUtf16(names[number - 1]);
}
