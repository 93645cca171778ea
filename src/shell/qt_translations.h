// Qt's own texts (the buttons of message boxes, the file dialogs) in the
// language chosen at start-up.
#pragma once

class QTranslator;

// Loads Qt's translations for the current language into `translator` and
// installs it in the application, which must exist; English needs none. False
// when this system lacks them: Qt's texts then stay English. The application
// stays left to right in every language.
bool install_qt_translations(QTranslator& translator);
