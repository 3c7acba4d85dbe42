/*
 * Answers help or version before any display is needed, then creates QApplication and rejects
 * whatever arguments it did not consume. It then prepares the settings and log folders, reports
 * unwritable ones through the main window, and runs the event loop.
 */
#include <QApplication>

#include "app_paths.h"
#include "command_line.h"
#include "main_window.h"
#include "program_icon.h"
#include "unwritable_folders.h"

int main(int argc, char* argv[]) {
    if (const auto answered = lcr::app::AnswerInformationOptions(argc, argv)) {
        return *answered;
    }
    QApplication application(argc, argv);
    if (const auto wrong = lcr::app::RejectUnknownArguments(QApplication::arguments())) {
        return *wrong;
    }
    // Desktops match the window to lcrdesk.desktop and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("lcrdesk"));
    QApplication::setWindowIcon(lcr::ProgramIcon());
    const auto unwritable = lcr::PrepareSettingsAndLogFolders();
    TFrmMain FrmMain;
    lcr::ReportUnwritableFolders(unwritable, FrmMain);
    FrmMain.show();
    return application.exec();
}
