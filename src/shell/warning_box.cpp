#include "shell/warning_box.h"

#include "i18n/lang_fill.h"

#include <QPixmap>

namespace {

warning_answerer& answerer()
{
    static warning_answerer hook;
    return hook;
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
    box.setStandardButtons(buttons == warning_buttons::ok ? QMessageBox::Ok : QMessageBox::Yes | QMessageBox::No);
    if (buttons == warning_buttons::yes_no_default_no)
        box.setDefaultButton(QMessageBox::No);
    if (answerer())
        return answerer()(box);
    return box.exec();
}

void set_warning_answerer(warning_answerer hook)
{
    answerer() = std::move(hook);
}
