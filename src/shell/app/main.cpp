/*
 * Prepares the program before any window exists: reads the start environment, sets the debug log
 * and user folders, takes the instance lock (returning -1 without it), loads settings and chooses
 * the disk backend. It then runs the Qt application, with the main window shown while a worker
 * thread started beside it signals init_finished to the window.
 */
#include "i18n/language_table.h"
#include "i18n/program_files.h"
#include "i18n/settings.h"
#include "platform/debug_log.h"
#include "platform/device_table.h"
#include "platform/start_environment.h"
#include "shell/init_worker.h"
#include "shell/instance_lock.h"
#include "shell/qt_translations.h"
#include "shell/app/main_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QTranslator>

int main(int argc, char** argv)
{
    const platform::start_environment environment = platform::read_environment();
    platform::set_debug_log(environment.debug_log);
    platform::set_user_folders(environment.folders);
    if (!take_instance_lock(environment.runtime_folder))
        return -1;
    load_settings();
    platform::debug_log("texts from %s, settings in %s\n",
                        qPrintable(QFileInfo(program_file(QStringLiteral("language.ini"))).absoluteFilePath()),
                        qPrintable(QFileInfo(settings->fileName()).absoluteFilePath()));
    platform::choose_backend(environment.disk_images);

    int result = 0;
    {
        QApplication application(argc, argv);
        QTranslator qt_texts;
        if (!install_qt_translations(qt_texts))
            platform::debug_log("no Qt translations for language \"%s\"\n", qPrintable(lang_code()));
        auto* window = new main_window_c;
        auto* worker = new init_c;
        // Connected before the worker starts, so a quick finish cannot signal before anything
        // listens.
        QObject::connect(worker, &init_c::init_finished, window, &main_window_c::on_init_finished);
        worker->start(QThread::InheritPriority);
        window->show();
        result = application.exec();

        // The worker may still be enumerating when the window closes early.
        worker->wait();
        // Both are deleted inside the block, after the worker's wait and before the QApplication
        // is destroyed.
        delete worker;
        delete window;
    }
    return result;
}
