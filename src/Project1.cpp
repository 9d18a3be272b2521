// The program entry: the application object, the four windows in start-up order, the message loop.
#include "settings/program_paths.h"
#include "windows/program_windows.h"
#include "windows/ui_services.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    // X11 window managers match the desktop entry's StartupWMClass with the windows' instance
    // name, which Qt takes from RESOURCE_NAME when its first window is made; it is removed again
    // once the main window exists, so that programs started from Kadrix do not inherit it.
    const bool namesWindowClass = !qEnvironmentVariableIsSet("RESOURCE_NAME");
    if (namesWindowClass)
        qputenv("RESOURCE_NAME", KADRIX_APP_ID);

    QApplication app(argc, argv);
    // The application title; no display name, which would be added to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Kadrix"));
    QApplication::setQuitOnLastWindowClosed(true);
    // Ties the windows to the installed desktop entry, which names the same icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KADRIX_APP_ID));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/" KADRIX_APP_ID "-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    kadrix::ProgramState state;
    state.ProgramFolder = kadrix::ProgramFolder();
    const std::unique_ptr<kadrix::UiServices> ui = kadrix::MakeQtUiServices();
    const std::unique_ptr<kadrix::ProgramWindows> windows = kadrix::CreateProgramWindows(state, *ui);

    windows->Form1->show();
    if (namesWindowClass)
        qunsetenv("RESOURCE_NAME");
    return QApplication::exec();
}
