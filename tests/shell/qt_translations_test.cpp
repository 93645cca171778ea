/*
 * Checks that install_qt_translations, given the language at lang_index in lang_names, makes Qt's
 * standard dialog buttons speak that language and keeps layouts left-to-right even for Arabic.
 * Each case sets the two globals, installs into a fresh QTranslator, then reads back button text
 * or layout direction.
 */
#include "i18n/language_table.h"
#include "shell/qt_translations.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTableView>
#include <QTranslator>

namespace {

// Qt's own buttons in each language the program offers; Save tells the two
// Chinese scripts apart.
TEST(qt_translations, message_box_buttons_speak_the_chosen_language)
{
    // Only one catalogue is probed; if it is absent, the test takes Qt's translations as not
    // installed and skips rather than fails.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
        return test_support::skip_missing("Qt's translations (qt6-translations-l10n)");
    const struct {
        const char* language;
        const char* yes;
        const char* save;
    } rows[] = {
        {"English", "&Yes", "Save"},         {"Deutsch", "&Ja", "Speichern"},
        {"Français", "&Oui", "Enregistrer"}, {"Español", "&Sí", "Guardar"},
        {"简体中文", "是(&Y)", "保存"},      {"繁體中文", "是(&Y)", "儲存"},
        {"Italiano", "&Sì", "Salva"},        {"日本語", "はい(&Y)", "保存"},
        {"Português", "&Sim", "Salvar"},     {"Nederlands", "&Ja", "Opslaan"},
        {"العربية", "&نعم", "احفظ"},         {"Klingon", "&Yes", "Save"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.language);
        // A one-entry list with index 0 makes this row's name the current language; a name with no
        // Qt catalogue, such as Klingon, is expected to leave Qt's English text.
        lang_names = {QString::fromUtf8(r.language)};
        lang_index = 0;
        // A fresh translator per row, destroyed at the end of the loop body, so one row's strings
        // cannot carry into the next.
        QTranslator translator;
        ASSERT_TRUE(install_qt_translations(translator));
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Save);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8(r.yes));
        EXPECT_EQ(box.button(QMessageBox::Save)->text(), QString::fromUtf8(r.save));
    }
}

// Qt's Arabic would turn every view around; the pages keep their places.
TEST(qt_translations, leave_the_views_left_to_right)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ar.qm"))
        return test_support::skip_missing("Qt's translations (qt6-translations-l10n)");
    lang_names = {QStringLiteral("العربية")};
    lang_index = 0;
    QTranslator translator;
    ASSERT_TRUE(install_qt_translations(translator));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    // A newly built view inherits the application's direction, so this shows that widgets made
    // later stay left-to-right too.
    EXPECT_EQ(QTableView().layoutDirection(), Qt::LeftToRight);
}

} // namespace
