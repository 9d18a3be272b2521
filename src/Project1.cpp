// The program entry: the application object, the four windows in start-up order, the message loop.
#include "settings/program_paths.h"
#include "windows/program_windows.h"
#include "windows/ui_services.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The application title; no display name, which would be added to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Kadrix"));
    QApplication::setQuitOnLastWindowClosed(true);
    kadrix::LoadQtTranslations();

    kadrix::ProgramState state;
    state.ProgramFolder = kadrix::ProgramFolder();
    const std::unique_ptr<kadrix::UiServices> ui = kadrix::MakeQtUiServices();
    const std::unique_ptr<kadrix::ProgramWindows> windows = kadrix::CreateProgramWindows(state, *ui);

    windows->Form1->show();
    return QApplication::exec();
}
