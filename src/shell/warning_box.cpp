/*
 * Builds every warning box the program shows. warning_box looks up a language key's text and
 * passes it to warning_text_box, which sets the icon, title, text direction and buttons. The
 * finished box then goes to the installed answerer if there is one, or else runs modally. The
 * answerer is a function-local static, so set_warning_answerer and every box share one hook for
 * the whole process.
 */
#include "shell/warning_box.h"

#include "i18n/lang_fill.h"

#include <QAbstractButton>
#include <QPixmap>

namespace {

// Built on first use, so the hook exists before any box asks for it.
warning_answerer& answerer()
{
    static warning_answerer hook;
    return hook;
}

// "&Yes" as "Yes"; "&&" stays one "&".
QString without_mnemonic(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Example: "&&Yes" skips the first '&' and keeps the second, giving "&Yes". A lone
        // trailing '&' has no next character and is kept.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

} // namespace

int warning_box(QWidget* parent, const char* key, warning_buttons buttons, const QString& title)
{
    return warning_text_box(parent, lang_text(key), buttons, title);
}

int warning_text_box(QWidget* parent, const QString& text, warning_buttons buttons, const QString& title)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setIconPixmap(QPixmap(QStringLiteral(":/images/top.ico")));
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setWindowTitle(title);
    box.setText(text);
    box.setLayoutDirection(lang_direction());
    box.setStandardButtons(buttons == warning_buttons::yes_no ? QMessageBox::Yes | QMessageBox::No
                                                             : QMessageBox::Ok);
    // Every question may lead to a write: Enter answers No.
    if (buttons == warning_buttons::yes_no)
        box.setDefaultButton(QMessageBox::No);
    // An underlined mnemonic breaks the joining of Arabic letters.
    if (lang_direction() == Qt::RightToLeft)
        for (QAbstractButton* button : box.buttons())
            button->setText(without_mnemonic(button->text()));
    // An empty std::function tests false, so the box runs modally. With a hook, exec() is never
    // called and the hook's return value is the answer.
    if (answerer())
        return answerer()(box);
    return box.exec();
}

void set_warning_answerer(warning_answerer hook)
{
    answerer() = std::move(hook);
}
