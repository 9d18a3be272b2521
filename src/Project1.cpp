// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: the command line, the application object, the four windows in start-up order,
// the message loop.
#include "settings/program_paths.h"
#include "windows/program_windows.h"
#include "windows/ui_services.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QIcon>

#include <cstdio>
#include <memory>

#ifdef Q_OS_WIN
#include "store/file/windows_api.h"

#include <shellapi.h>
#endif

namespace {

// The exit code for a command line the program does not understand, as command-line tools give.
constexpr int kWrongCommandLine = 2;
// The exit code when an installed program finds no home folder for its files.
constexpr int kNoHomeExitCode = 1;
const QString kNoHomeFolder = QStringLiteral(
    "Не удалось найти домашнюю папку пользователя: переменная HOME не задана, а в базе пользователей "
    "её нет. Kadrix хранит в ней свои настройки и базу.");

QString UsageText()
{
    return QStringLiteral(
        "Использование: kadrix [ФАЙЛ]\n"
        "Kadrix — каталог фильмов на ваших видеоносителях.\n"
        "\n"
        "Параметры:\n"
        "  -h, --help     показать эту справку и выйти\n"
        "  -v, --version  показать версию программы и выйти\n"
        "\n"
        "Аргументы:\n"
        "  ФАЙЛ           открыть этот файл базы так же, как его открывает кнопка \"Обзор\":\n"
        "                 путь к нему запоминается в настройках, а файл, которого нет,\n"
        "                 создаётся пустым\n");
}

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// What the command line decides: run with this catalogue file (made absolute; empty for none), or
// end at once with this exit code, the help, the version or the complaint already printed.
struct CommandLineDecision {
    bool Run = false;
    int ExitCode = 0;
    QString Catalogue;
};

CommandLineDecision WrongCommandLine(const QString& complaint)
{
    Print(stderr, QStringLiteral("kadrix: ") + complaint + QStringLiteral("\n\n") + UsageText());
    return {false, kWrongCommandLine, {}};
}

// The command line's words. On Windows argv holds them in the ANSI code page, which loses every
// character outside it (a Cyrillic path under another locale): the wide command line keeps them.
QStringList CommandLineWords(int argc, char** argv)
{
    QStringList arguments;
#ifdef Q_OS_WIN
    int count = 0;
    if (LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments << QString::fromWCharArray(words[i]);
        LocalFree(words);
        return arguments;
    }
#endif
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return arguments;
}

// Reads the command line without an application object, so the texts it prints and a wrong
// command line need no window system, and every text printed is the program's own.
CommandLineDecision DecideCommandLine(int argc, char** argv)
{
    const QStringList arguments = CommandLineWords(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty())
            return WrongCommandLine(QStringLiteral("неверный параметр в командной строке"));
        const QString& name = unknown.front();
        return WrongCommandLine(QStringLiteral("неизвестный параметр ")
                                + (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    }
    if (parser.isSet(help)) {
        Print(stdout, UsageText());
        return {false, 0, {}};
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("Kadrix " KADRIX_VERSION "\n"));
        return {false, 0, {}};
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return WrongCommandLine(QStringLiteral("можно открыть только один файл базы"));
    if (files.isEmpty() || files.front().isEmpty())
        return {true, 0, {}};
    return {true, 0, QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(files.front())))};
}

// The program's services, with every message also printed on the terminal while Echo is on: the
// FILE argument was typed there, so what goes wrong with it is told there as well as in a box.
class TerminalEchoedUi final : public kadrix::TUiServices {
public:
    explicit TerminalEchoedUi(std::unique_ptr<kadrix::TUiServices> shown)
        : m_shown(std::move(shown))
    {
    }

    bool Echo = false;

    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override
    {
        EchoText(text);
        m_shown->ShowMessage(parent, caption, text);
    }
    void ShowDetailedMessage(QWidget* parent, const QString& caption, const QString& text,
                             const QString& details) override
    {
        EchoText(text);
        m_shown->ShowDetailedMessage(parent, caption, text, details);
    }
    bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override
    {
        return m_shown->AskYesNo(parent, caption, text);
    }
    bool ExecuteOpenDialog(QWidget* parent, kadrix::TFileDialogState& dialog) override
    {
        return m_shown->ExecuteOpenDialog(parent, dialog);
    }
    bool ExecuteSaveDialog(QWidget* parent, kadrix::TFileDialogState& dialog) override
    {
        return m_shown->ExecuteSaveDialog(parent, dialog);
    }
    void OpenUrl(const QString& url) override { m_shown->OpenUrl(url); }
    void ShowError(QWidget* parent, const QString& message) override
    {
        EchoText(kadrix::ErrorBoxText(message));
        m_shown->ShowError(parent, message);
    }
    void Beep() override { m_shown->Beep(); }

private:
    // Printed before the box is shown, which waits for the person.
    void EchoText(const QString& text) const
    {
        if (Echo)
            Print(stderr, QStringLiteral("kadrix: ") + text + QStringLiteral("\n"));
    }

    std::unique_ptr<kadrix::TUiServices> m_shown;
};

void SetApplicationNames()
{
    // The application title; no display name, which would be added to every window's caption.
    QCoreApplication::setApplicationName(QStringLiteral("Kadrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KADRIX_VERSION));
}

} // namespace

int main(int argc, char** argv)
{
    const CommandLineDecision commandLine = DecideCommandLine(argc, argv);
    if (!commandLine.Run)
        return commandLine.ExitCode;
    const bool hasHome = kadrix::UseHomeFolder();

    // X11 window managers match the desktop entry's StartupWMClass with the windows' instance
    // name, which Qt takes from RESOURCE_NAME when its first window is made; it is removed again
    // once the main window exists, so that programs started from Kadrix do not inherit it.
    const bool namesWindowClass = !qEnvironmentVariableIsSet("RESOURCE_NAME");
    if (namesWindowClass)
        qputenv("RESOURCE_NAME", KADRIX_APP_ID);

    QApplication app(argc, argv);
    SetApplicationNames();
    QApplication::setQuitOnLastWindowClosed(true);
    kadrix::LoadQtTranslations();
    kadrix::UseRussianFormats();
    // Ties the windows to the installed desktop entry, which names the same icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(KADRIX_APP_ID));
    QIcon icon;
    for (const int size : {KADRIX_ICON_SIZES})
        icon.addFile(QStringLiteral(":/icons/" KADRIX_APP_ID "-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    kadrix::TProgramState state;
    // Beside the program when it is portable, in the user's folders when it is installed.
    const kadrix::ProgramFolders folders = kadrix::StartUpFolders(QStringLiteral(KADRIX_INSTALL_BINDIR));
    state.ProgramFolder = folders.Settings;
    state.DataFolder = folders.Data;
    TerminalEchoedUi ui(kadrix::MakeQtUiServices());
    // An installed program keeps its settings and catalogue in the user's home folder; without
    // one it would use the file system's root, so it says so and stops.
    if (folders.Installed && !hasHome) {
        ui.Echo = true;
        ui.ShowMessage(nullptr, QStringLiteral("Kadrix"), kNoHomeFolder);
        return kNoHomeExitCode;
    }
    const std::unique_ptr<kadrix::TProgramWindows> windows = kadrix::CreateProgramWindows(state, ui);

    windows->Form1->show();
    if (namesWindowClass)
        qunsetenv("RESOURCE_NAME");
    if (!commandLine.Catalogue.isEmpty()) {
        ui.Echo = true;
        windows->Form1->OpenCatalogue(commandLine.Catalogue);
        ui.Echo = false;
    }
    return QApplication::exec();
}
