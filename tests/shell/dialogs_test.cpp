// The message boxes and file choosers every page opens.
#include "i18n/language_table.h"
#include "shell/file_dialogs.h"
#include "shell/qt_translations.h"
#include "shell/warning_box.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <QLibraryInfo>
#include <QTranslator>

#include <functional>

namespace {

bool have_qt_translations()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_fr.qm");
}

// Runs `body` with each language the program's, and Qt's own texts in it.
void in_each_language(std::initializer_list<const char*> languages, const std::function<void()>& body)
{
    const QStringList saved_names = lang_names;
    const int saved_index = lang_index;
    for (const char* language : languages) {
        SCOPED_TRACE(language);
        lang_names = {QString::fromUtf8(language)};
        lang_index = 0;
        QTranslator translator;
        EXPECT_TRUE(install_qt_translations(translator));
        body();
    }
    lang_names = saved_names;
    lang_index = saved_index;
}

// Enter on a question answers No; in Arabic no button carries a mnemonic,
// whose underline would break the joining of its letters.
TEST(warning_box, questions_default_to_no_and_arabic_buttons_have_no_mnemonic)
{
    if (!have_qt_translations())
        return test_support::skip_missing("Qt's translations (qt6-translations-l10n)");
    in_each_language({"English", "العربية"}, [] {
        const bool arabic = lang_code() == QLatin1String("ar");
        for (const warning_buttons buttons : {warning_buttons::yes_no, warning_buttons::ok}) {
            QStringList texts;
            QMessageBox::StandardButton default_button = QMessageBox::NoButton;
            set_warning_answerer([&](QMessageBox& box) {
                for (QAbstractButton* button : box.buttons())
                    texts << button->text();
                if (box.defaultButton())
                    default_button = box.standardButton(box.defaultButton());
                return int(QMessageBox::Ok);
            });
            warning_text_box(nullptr, QStringLiteral("?"), buttons);
            set_warning_answerer({});
            ASSERT_FALSE(texts.isEmpty());
            if (buttons == warning_buttons::yes_no) {
                EXPECT_EQ(default_button, QMessageBox::No);
            }
            for (const QString& text : texts)
                EXPECT_EQ(text.contains(u'&'), !arabic && buttons == warning_buttons::yes_no) << text.toStdString();
        }
    });
}

// A chooser never opens in the program's own folder: first in the home
// folder, then wherever the user last chose something.
TEST(file_dialogs, start_at_home_then_in_the_last_folder_chosen)
{
    std::vector<file_dialog_request> requests;
    QString answer;
    set_file_dialog_answerer([&](const file_dialog_request& request) {
        requests.push_back(request);
        return answer;
    });
    const QString filter = QStringLiteral("Results (*.sav)");
    choose_open_file(nullptr, "open", QDir::currentPath(), filter, filter);
    answer = QStringLiteral("/media/stick/found/result.sav");
    choose_save_file(nullptr, "save", QCoreApplication::applicationDirPath(), filter, filter);
    answer = QStringLiteral("/media/other/out/");
    choose_existing_directory(nullptr, "folder", QDir::homePath());
    answer.clear();
    choose_open_file(nullptr, "open", QDir::currentPath(), filter, filter);
    set_file_dialog_answerer({});

    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].start, QDir::homePath());
    EXPECT_EQ(requests[1].start, QDir::homePath());
    EXPECT_EQ(requests[2].start, "/media/stick/found");
    EXPECT_EQ(requests[3].start, "/media/other/out");
}

// Qt's chooser cut "Dernière modification" and "コンピュータ" at the widths
// it chose for English; fitted, every column title and side-bar entry shows.
TEST(file_dialogs, translated_titles_show_whole)
{
    if (!have_qt_translations())
        return test_support::skip_missing("Qt's translations (qt6-translations-l10n)");
    in_each_language({"Français", "日本語"}, [] {
        QFileDialog dialog(nullptr, QStringLiteral("open"), QDir::homePath());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        fit_translated_texts(dialog);
        dialog.show();
        auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_TRUE(tree && sidebar);
        QHeaderView* header = tree->header();
        for (int section = 0; section < header->count(); ++section)
            EXPECT_GE(header->sectionSize(section), header->sectionSizeHint(section)) << section;
        EXPECT_GE(sidebar->viewport()->width(), sidebar->sizeHintForColumn(0));
    });
}

} // namespace
