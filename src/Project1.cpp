// The program entry: the command line, the application object, the four windows in start-up order,
// the message loop.
#include "settings/program_paths.h"
#include "windows/program_windows.h"
#include "windows/ui_services.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether the command line asks only for a text on the terminal, which needs no window system.
bool AsksForTextOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

// The options; prints and ends the program for --help, --version and a wrong command line.
// Returns the catalogue file named, made absolute, or an empty text.
QString ParseCommandLine(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kadrix: a catalogue of the films on your video media."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("The catalogue file to open, as choosing it with \"Обзор\" does: it becomes "
                       "the stored catalogue path, and a file that does not exist is created empty."),
        QStringLiteral("[file]"));
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fputs("kadrix: only one catalogue file can be opened.\n", stderr);
        std::exit(1);
    }
    if (files.isEmpty() || files.front().isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(files.front())));
}

void SetApplicationNames()
{
    // The application title; no display name, which would be added to every window's caption.
    QCoreApplication::setApplicationName(QStringLiteral("Kadrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KADRIX_VERSION));
}

} // namespace

int main(int argc, char** argv)
{
    if (AsksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        SetApplicationNames();
        ParseCommandLine(app);
        return 0;
    }

    // X11 window managers match the desktop entry's StartupWMClass with the windows' instance
    // name, which Qt takes from RESOURCE_NAME when its first window is made; it is removed again
    // once the main window exists, so that programs started from Kadrix do not inherit it.
    const bool namesWindowClass = !qEnvironmentVariableIsSet("RESOURCE_NAME");
    if (namesWindowClass)
        qputenv("RESOURCE_NAME", KADRIX_APP_ID);

    QApplication app(argc, argv);
    SetApplicationNames();
    const QString catalogue = ParseCommandLine(app);
    QApplication::setQuitOnLastWindowClosed(true);
    kadrix::LoadQtTranslations();
    // Ties the windows to the installed desktop entry, which names the same icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KADRIX_APP_ID));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/" KADRIX_APP_ID "-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    kadrix::ProgramState state;
    // Beside the program when it is portable, in the user's folders when it is installed.
    const kadrix::ProgramFolders folders = kadrix::StartUpFolders(QStringLiteral(KADRIX_INSTALL_BINDIR));
    state.ProgramFolder = folders.Settings;
    state.DataFolder = folders.Data;
    const std::unique_ptr<kadrix::UiServices> ui = kadrix::MakeQtUiServices();
    const std::unique_ptr<kadrix::ProgramWindows> windows = kadrix::CreateProgramWindows(state, *ui);

    windows->Form1->show();
    if (namesWindowClass)
        qunsetenv("RESOURCE_NAME");
    if (!catalogue.isEmpty())
        windows->Form1->OpenCatalogue(catalogue);
    return QApplication::exec();
}
