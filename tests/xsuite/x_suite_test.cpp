// SPDX-License-Identifier: GPL-3.0-or-later
// The built program under Xvfb and openbox, driven by keystrokes and clicks from outside
// (xdotool) as a person would; each test checks the catalogue and settings files byte for byte.
#include "x_session.h"

#include "store/record/cp1251.h"
#include "store/record/film_record.h"
#include "support/film_builders.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMargins>
#include <QRect>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace kadrix::test {
namespace {

// Client-area points of the controls the tests use (their designed places).
constexpr int kMainAddX = 720, kMainAddY = 76;            // "Добавить"
constexpr int kMainExportX = 720, kMainExportY = 196;     // "Сохранить в HTML"
constexpr int kMainAboutX = 720, kMainAboutY = 20;        // "О программе"
constexpr int kExportCloseX = 257, kExportCloseY = 220;   // "Закрыть" in the export dialog
constexpr int kFormatArrowX = 249, kFormatArrowY = 154;   // the arrow of "Формат видео"
// Points in the export dialog's output list: over its first and its third entry.
constexpr int kOutputX = 232, kOutputFirstY = 31, kOutputThirdY = 57;

const QString kExportCaption = QString::fromUtf8("Сохранить в HTML");
const QString kFindCaption = QString::fromUtf8("Поиск");
// A point on the table's first row.
constexpr int kFirstRowX = 100, kFirstRowY = 40;

// Four films in file order (and in title order), and the file after one of them was deleted.
QList<TFilmRecord> FourFilms()
{
    return {Film("Alpha"), Film("Bravo"), Film("Charlie"), Film("Delta")};
}
QByteArray FourFilmsWithout(int deleted)
{
    QList<TFilmRecord> films = FourFilms();
    films[deleted] = TFilmRecord{};
    return CatalogueBytes(films);
}

// A window's place and size on the screen as X reports them.
QRect WindowGeometry(const XSession& x, const QString& window)
{
    QRect rect;
    for (const QString& line : x.Xdo({"getwindowgeometry", "--shell", window}).split(QLatin1Char('\n'))) {
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith("X="))
            rect.moveLeft(value);
        else if (line.startsWith("Y="))
            rect.moveTop(value);
        else if (line.startsWith("WIDTH="))
            rect.setWidth(value);
        else if (line.startsWith("HEIGHT="))
            rect.setHeight(value);
    }
    return rect;
}

QByteArray Crlf(const QStringList& lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// The settings the export dialog writes on closing, in an otherwise empty file.
QByteArray ExportChoiceIni(const std::vector<int>& chosen)
{
    QStringList lines = {"[htmlfiles]"};
    for (int column = 0; column < kColumnCount; ++column)
        lines << QStringLiteral("%1=%2").arg(column).arg(std::count(chosen.begin(), chosen.end(), column) ? 1 : 0);
    return Crlf(lines << "[Prefs]" << "colorcols=0");
}

class XSuiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (X.Unavailable())
            GTEST_SKIP() << X.Problem().toStdString();
        ASSERT_TRUE(X.Ready()) << X.Problem().toStdString();
        Program.emplace(X);
    }

    void Start()
    {
        QString problem;
        ASSERT_TRUE(Program->Start(&problem)) << problem.toStdString();
    }

    QString OpenExportDialog()
    {
        Program->Click(Program->MainWindow(), kMainExportX, kMainExportY);
        return Program->WaitForWindow(kExportCaption);
    }

    // Closes the export dialog by its button and waits until it wrote its settings.
    void CloseExportDialog(const QString& dialog)
    {
        Program->Click(dialog, kExportCloseX, kExportCloseY);
        ASSERT_TRUE(Program->WaitForWindowGone(kExportCaption));
    }


    // Starts the program on the four films with the delete confirmation off.
    void StartOnFourFilms()
    {
        WriteCatalogue(Program->CataloguePath(), FourFilms());
        WriteBytes(Program->IniPath(), Crlf({"[Prefs]", "confirm=0"}));
        Start();
    }

    // Waits until the catalogue holds `expected`, then checks it.
    void ExpectCatalogue(const QByteArray& expected)
    {
        WaitUntil([&] { return ReadBytes(Program->CataloguePath()) == expected; }, 5000);
        EXPECT_EQ(ReadBytes(Program->CataloguePath()), expected);
    }

    XSession X;
    std::optional<ProgramUnderX> Program;
};

TEST_F(XSuiteTest, FirstDownThenDeleteWithTheConfirmationAnsweredByReturnDeletesTheFirstFilmShown)
{
    WriteCatalogue(Program->CataloguePath(), {Film("Charlie"), Film("Alpha"), Film("Bravo")});
    Start();

    Program->Key({"Down", "Delete"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Подтверждение")).isEmpty());
    Program->Key({"Return"});

    const QByteArray expected = CatalogueBytes({Film("Charlie"), TFilmRecord{}, Film("Bravo")});
    WaitUntil([&] { return ReadBytes(Program->CataloguePath()) == expected; });
    EXPECT_EQ(ReadBytes(Program->CataloguePath()), expected);
}

TEST_F(XSuiteTest, ALetterTypedInAFreshExportListThenRightMovesTheFirstEntryWithThatLetter)
{
    Start();
    const QString dialog = OpenExportDialog();
    ASSERT_FALSE(dialog.isEmpty());

    Program->Type(QString::fromUtf8("Р"));
    Program->Key({"Right"});
    CloseExportDialog(dialog);

    EXPECT_EQ(ReadBytes(Program->IniPath()), ExportChoiceIni({ColTitle}));
}

TEST_F(XSuiteTest, FirstDownThenRightInAFreshExportListMovesTheFirstEntry)
{
    Start();
    const QString dialog = OpenExportDialog();
    ASSERT_FALSE(dialog.isEmpty());

    Program->Key({"Down", "Right"});
    CloseExportDialog(dialog);

    EXPECT_EQ(ReadBytes(Program->IniPath()), ExportChoiceIni({ColTitle}));
}

TEST_F(XSuiteTest, EnterWithTheFormatListOpenSavesTheHighlightedFormatOnce)
{
    WriteBytes(Program->IniPath(), Crlf({"[Formats]", "default=DivX", "0=DVD"}));
    Start();
    Program->Click(Program->MainWindow(), kMainAddX, kMainAddY);
    const QString editor = Program->WaitForWindow(QString::fromUtf8("Добавить запись"));
    ASSERT_FALSE(editor.isEmpty());

    Program->Type("Solaris");
    Program->Click(editor, kFormatArrowX, kFormatArrowY);
    Program->Key({"Down", "Return"});

    ASSERT_TRUE(Program->WaitForWindowGone(QString::fromUtf8("Добавить запись")));
    TFilmRecord expected;
    expected.Title = "Solaris";
    expected.Format = "DVD";
    expected.Media = 1;
    EXPECT_EQ(ReadBytes(Program->CataloguePath()), CatalogueBytes({expected}));
}

TEST_F(XSuiteTest, AFirstRunWritesTheConfirmationAndTheSeventeenColumnWidthsOnClose)
{
    Start();
    Program->Key({"alt+F4"});

    ASSERT_TRUE(Program->WaitForExit());
    QStringList lines = {"[Prefs]", "confirm=1", "[ColWidth]"};
    for (int column = 0; column < kColumnCount; ++column)
        lines << QStringLiteral("%1=50").arg(column);
    EXPECT_EQ(ReadBytes(Program->IniPath()), Crlf(lines));
    EXPECT_TRUE(Exists(Program->CataloguePath()));
    EXPECT_TRUE(ReadBytes(Program->CataloguePath()).isEmpty());
}

TEST_F(XSuiteTest, AMinimisedExportDialogComesBackWhenTheMainWindowIsActivated)
{
    Start();
    const QString dialog = OpenExportDialog();
    ASSERT_FALSE(dialog.isEmpty());

    X.Xdo({"windowminimize", dialog});
    ASSERT_TRUE(Program->WaitForWindowGone(kExportCaption));
    X.Xdo({"windowactivate", Program->MainWindow()});

    ASSERT_EQ(Program->WaitForWindow(kExportCaption), dialog);
    CloseExportDialog(dialog);
    Program->Activate(Program->MainWindow());
    Program->Key({"alt+F4"});
    ASSERT_TRUE(Program->WaitForExit());
    EXPECT_TRUE(ReadBytes(Program->IniPath()).startsWith(ExportChoiceIni({}).chopped(2)));
}

TEST_F(XSuiteTest, AfterEscapeCancelsADragInAnExportListTheReleaseSelectsNothing)
{
    WriteBytes(Program->IniPath(), ExportChoiceIni({ColTitle, ColOrigTitle, ColGenre}));
    Start();
    const QString dialog = OpenExportDialog();
    ASSERT_FALSE(dialog.isEmpty());

    Program->MoveTo(dialog, kOutputX, kOutputFirstY);
    Program->Press();
    Program->MoveTo(dialog, kOutputX, kOutputFirstY + 12);
    Program->Key({"Escape"});
    Program->MoveTo(dialog, kOutputX, kOutputThirdY);
    Program->Release();
    // "<" by its key moves the selected entry back: still the one first pressed.
    Program->Key({"Left"});
    CloseExportDialog(dialog);

    EXPECT_EQ(ReadBytes(Program->IniPath()), ExportChoiceIni({ColOrigTitle, ColGenre}));
}

TEST_F(XSuiteTest, AStartUpMessageAppearsInTheMiddleOfTheScreen)
{
    QDir().mkdir(Program->CataloguePath());   // a folder where the catalogue should be
    ASSERT_TRUE(Program->Launch());
    const QString box = Program->WaitForWindow(QString::fromUtf8("Ошибка"));
    ASSERT_FALSE(box.isEmpty());

    const QStringList geometry = X.Xdo({"getwindowgeometry", "--shell", box}).split(QLatin1Char('\n'));
    const auto value = [&](const char* name) {
        for (const QString& line : geometry)
            if (line.startsWith(QLatin1String(name) + QLatin1Char('=')))
                return line.section(QLatin1Char('='), 1).toInt();
        return -1;
    };
    const int centreX = value("X") + value("WIDTH") / 2;
    const int centreY = value("Y") + value("HEIGHT") / 2;
    EXPECT_NEAR(centreX, 1024 / 2, 40) << geometry.join(' ').toStdString();
    EXPECT_NEAR(centreY, 768 / 2, 40) << geometry.join(' ').toStdString();

    Program->Activate(box);
    Program->Key({"Return"});
    EXPECT_FALSE(Program->WaitForWindow("Kadrix").isEmpty());
}

TEST_F(XSuiteTest, CtrlFThenAWordShowsOnlyTheFilmsHoldingItSoTheFirstDownThenDeleteDeletesTheFirstFound)
{
    WriteCatalogue(Program->CataloguePath(), {Film("Alpha"), Film("Сталкер"), Film("Bravo")});
    Start();

    Program->Key({"ctrl+f"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Поиск")).isEmpty());
    Program->Type(QString::fromUtf8("сталк"));
    QThread::msleep(500);   // the filter follows the typing
    Program->Activate(Program->MainWindow());
    Program->Key({"Down", "Delete"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Подтверждение")).isEmpty());
    Program->Key({"Return"});

    const QByteArray expected = CatalogueBytes({Film("Alpha"), TFilmRecord{}, Film("Bravo")});
    WaitUntil([&] { return ReadBytes(Program->CataloguePath()) == expected; });
    EXPECT_EQ(ReadBytes(Program->CataloguePath()), expected);
}

TEST_F(XSuiteTest, CtrlZAfterADeleteBringsTheFilmBackIntoItsRecord)
{
    const QByteArray original = CatalogueBytes({Film("Charlie"), Film("Alpha"), Film("Bravo")});
    WriteBytes(Program->CataloguePath(), original);
    Start();

    Program->Key({"Down", "Delete"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Подтверждение")).isEmpty());
    Program->Key({"Return"});
    const QByteArray deleted = CatalogueBytes({Film("Charlie"), TFilmRecord{}, Film("Bravo")});
    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(Program->CataloguePath()) == deleted; }));

    Program->Activate(Program->MainWindow());
    Program->Key({"ctrl+z"});
    WaitUntil([&] { return ReadBytes(Program->CataloguePath()) == original; });
    EXPECT_EQ(ReadBytes(Program->CataloguePath()), original);
}

TEST_F(XSuiteTest, AfterCtrlZBringsAFilmBackDownThenDeleteDeletesTheFilmAfterIt)
{
    StartOnFourFilms();
    Program->Key({"Down", "Down", "Delete"});   // Bravo
    ExpectCatalogue(FourFilmsWithout(1));
    Program->Key({"ctrl+z"});
    ExpectCatalogue(CatalogueBytes(FourFilms()));

    Program->Key({"Down", "Delete"});
    ExpectCatalogue(FourFilmsWithout(2));   // Charlie, the film after Bravo
}

TEST_F(XSuiteTest, AValueOfTheStatisticsShowsItsFilmsWithTheKeyboardInTheTable)
{
    StartOnFourFilms();
    Program->Key({"F9"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Статистика")).isEmpty());
    Program->Key({"Return"});   // "Драма", every film, on the genre tab
    ASSERT_TRUE(Program->WaitForWindowGone(QString::fromUtf8("Статистика")));
    ASSERT_FALSE(Program->WaitForWindow(kFindCaption).isEmpty());
    // The search appeared without taking the keyboard: Down moves on from the first film found.
    Program->Key({"Down", "Delete"});
    ExpectCatalogue(FourFilmsWithout(1));   // Bravo
}

TEST_F(XSuiteTest, AfterTheSearchClosesDownMovesOnFromTheFilmSelectedBefore)
{
    StartOnFourFilms();
    Program->Key({"Down", "Down"});   // Bravo
    Program->Key({"ctrl+f"});
    ASSERT_FALSE(Program->WaitForWindow(kFindCaption).isEmpty());
    Program->Key({"Escape"});
    ASSERT_TRUE(Program->WaitForWindowGone(kFindCaption));

    Program->Key({"Down", "Delete"});
    ExpectCatalogue(FourFilmsWithout(2));   // Charlie
}

TEST_F(XSuiteTest, FromTheSearchDownGoesToTheFilmsFoundAndDeleteDeletesTheOneChosen)
{
    WriteCatalogue(Program->CataloguePath(), {Film("Сталкер"), Film("Alpha"), Film("Сталкер 2"), Film("Солярис")});
    WriteBytes(Program->IniPath(), Crlf({"[Prefs]", "confirm=0"}));
    Start();
    Program->Key({"ctrl+f"});
    ASSERT_FALSE(Program->WaitForWindow(kFindCaption).isEmpty());
    Program->Type(QString::fromUtf8("сталк"));
    Program->Key({"Down", "Down", "Delete"});   // the first found, then the second: "Сталкер 2"

    ExpectCatalogue(CatalogueBytes({Film("Сталкер"), Film("Alpha"), TFilmRecord{}, Film("Солярис")}));
}

TEST_F(XSuiteTest, TheContextMenuFindsAFilmAndEnterThenDeleteDeletesTheFilmFound)
{
    StartOnFourFilms();
    Program->RightClick(Program->MainWindow(), kFirstRowX, kFirstRowY);
    Program->Key({"Down", "Down", "Down", "Down", "Return"});   // Добавить, Изменить, Удалить, Найти…
    ASSERT_FALSE(Program->WaitForWindow(kFindCaption).isEmpty());
    Program->Type("charl");
    Program->Key({"Return", "Delete"});

    ExpectCatalogue(FourFilmsWithout(2));
}

TEST_F(XSuiteTest, AfterDeleteHeldDownEmptiesTheCatalogueRestoringTheNewestBackupBringsItBackByteForByte)
{
    StartOnFourFilms();
    const QByteArray original = ReadBytes(Program->CataloguePath());
    Program->Key({"Down", "Delete", "Delete", "Delete", "Delete", "Delete"});
    ExpectCatalogue(CatalogueBytes({TFilmRecord{}, TFilmRecord{}, TFilmRecord{}, TFilmRecord{}}));

    // With no film selected: Добавить, Найти…, Заменить…, Отменить, Статистика…, Возможные
    // дубликаты…, HTML, CSV, Печать…, PDF, Импорт…, Обзор…, Резервные копии…
    Program->RightClick(Program->MainWindow(), kFirstRowX, kFirstRowY);
    Program->Key({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                  "Return"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Резервные копии")).isEmpty());
    // The newest generation is selected in the list, which has the keyboard; Tab to "Восстановить".
    Program->Key({"Tab", "Return"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Подтверждение")).isEmpty());
    Program->Key({"Return"});

    ExpectCatalogue(original);
    EXPECT_TRUE(Program->WaitForWindowGone(QString::fromUtf8("Резервные копии")));
}

TEST_F(XSuiteTest, EnterListsTheChangesSinceACopyAndCtrlZTakesARestoreBackWithTheRussianLayoutActive)
{
    StartOnFourFilms();
    X.Run("setxkbmap", {"-layout", "ru,us"});
    const QByteArray original = ReadBytes(Program->CataloguePath());
    Program->Key({"Down", "Delete"});
    ExpectCatalogue(FourFilmsWithout(0));
    // The one generation, named after the moment it was made (UTC).
    QDirIterator generations(QFileInfo(Program->CataloguePath()).absolutePath() + "/backups", {"*.dat"}, QDir::Files,
                             QDirIterator::Subdirectories);
    ASSERT_TRUE(generations.hasNext());
    QDateTime made = QDateTime::fromString(QFileInfo(generations.next()).completeBaseName(), "yyyyMMdd-HHmmss-zzz");
    made.setTimeSpec(Qt::UTC);

    // From the bottom of the menu: "О программе", "Конвертировать старую базу…", "Резервные копии…".
    Program->Key({"shift+F10", "Up", "Up", "Up", "Return"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Резервные копии")).isEmpty());
    const QString changes = QString::fromUtf8("Изменения после копии от ") + made.toLocalTime().toString("dd.MM.yyyy HH:mm:ss");
    Program->Key({"Return"});
    ASSERT_FALSE(Program->WaitForWindow(changes).isEmpty());
    Program->Key({"Escape"});
    ASSERT_TRUE(Program->WaitForWindowGone(changes));

    Program->Key({"Tab", "Return"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Подтверждение")).isEmpty());
    Program->Key({"Return"});
    ExpectCatalogue(original);
    ASSERT_TRUE(Program->WaitForWindowGone(QString::fromUtf8("Резервные копии")));
    Program->Key({"ctrl+Cyrillic_ya"});   // the key of Z
    ExpectCatalogue(FourFilmsWithout(0));
}

TEST_F(XSuiteTest, AWindows1251ListSavedAsExcelSavesItIsImportedWithCtrlIAndTheKeyboard)
{
    StartOnFourFilms();
    // As Excel saves "CSV (разделители - точка с запятой)" on a Russian Windows.
    const QString list = Program->File("films.csv");
    WriteBytes(list, QStringToCp1251(QString::fromUtf8("Русское название;Оригинальное название;Год;Жанр;Кол-во носителей\r\n"
                                                       "Сталкер;Stalker;1979;драма;2\r\n"
                                                       "\"Ирония судьбы; или С лёгким паром!\";;1975;комедия;1\r\n")));
    Program->Key({"ctrl+i"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Открыть")).isEmpty());
    Program->Type(list);
    Program->Key({"Return"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Импорт")).isEmpty());
    // From the encoding through the separator, the header row, the field of each of the five
    // columns, the preview and the choice for films already there (the one for characters outside
    // the encoding is off: there are none), past "Какие строки…" to "Импортировать".
    Program->Key({"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Return"});

    TFilmRecord stalker;
    stalker.Title = Cp1251("Сталкер");
    stalker.OrigTitle = "Stalker";
    stalker.Year = "1979";
    stalker.Genre = Cp1251("драма");
    stalker.Media = 2;
    TFilmRecord irony;
    irony.Title = Cp1251("Ирония судьбы; или С лёгким паром!");
    irony.Year = "1975";
    irony.Genre = Cp1251("комедия");
    irony.Media = 1;
    ExpectCatalogue(CatalogueBytes(FourFilms()) + CatalogueBytes({stalker, irony}));
}

TEST_F(XSuiteTest, AnExcelWorkbookIsImportedWithCtrlIAndEnterFromItsSheetChoice)
{
    StartOnFourFilms();
    // A workbook LibreOffice Calc saved: an empty first sheet, then the films.
    const QString workbook = Program->File("films.xlsx");
    WriteBytes(workbook, ReadBytes(QStringLiteral(KADRIX_IMPORT_FIXTURES "/calc-workbook.xlsx")));
    Program->Key({"ctrl+i"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Открыть")).isEmpty());
    Program->Type(workbook);
    Program->Key({"Return"});
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Импорт")).isEmpty());
    // The sheet choice has the keyboard; Enter imports from it.
    Program->Key({"Return"});

    const auto film = [](const char* title, const char* origTitle, const char* year, std::uint8_t media,
                         const char* length, const char* size, const char* comment) {
        TFilmRecord record;
        record.Title = Cp1251(title);
        record.OrigTitle = Cp1251(origTitle);
        record.Year = Cp1251(year);
        record.Media = media;
        record.Length = Cp1251(length);
        record.Size = Cp1251(size);
        record.Comment = Cp1251(comment);
        return record;
    };
    ExpectCatalogue(CatalogueBytes(FourFilms())
                    + CatalogueBytes({film("Сталкер", "Stalker", "1979", 2, "163 мин", "1,4 ГБ", "по «Пикнику на обочине»"),
                                      film("Брат", "", "1997", 1, "1:36:00", "0700", "=1+1"),
                                      film("Кин-дза-дза!", "", "1986", 2, "135 мин", "1 024", "14.03.1999"),
                                      film("Ирония судьбы, или С лёгким паром!", "", "1975", 1, "184 мин", "2,5",
                                           "смотреть 31 декабря")}));
}

TEST_F(XSuiteTest, EnterImportsFromTheImportWindowAndEscapeCancelsIt)
{
    StartOnFourFilms();
    const QByteArray original = ReadBytes(Program->CataloguePath());
    const QString list = Program->File("films.csv");
    WriteBytes(list, QStringToCp1251(QString::fromUtf8("Русское название;Год;Носителей\r\n"
                                                       "Сталкер;1979;2\r\n"
                                                       "Зеркало;1975;1\r\n")));
    const QString importCaption = QString::fromUtf8("Импорт");
    const auto openImport = [&] {
        Program->Key({"ctrl+i"});
        ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Открыть")).isEmpty());
        Program->Key({"ctrl+a"});
        Program->Type(list);
        Program->Key({"Return"});
        ASSERT_FALSE(Program->WaitForWindow(importCaption).isEmpty());
    };

    // Escape cancels: the window goes and nothing is written.
    openImport();
    Program->Key({"Escape"});
    EXPECT_TRUE(Program->WaitForWindowGone(importCaption));
    QThread::msleep(300);
    EXPECT_EQ(ReadBytes(Program->CataloguePath()), original);

    // Return in an open drop-down chooses its entry and leaves the window open; Return in a
    // column's field (the header box, then the first column's) imports.
    openImport();
    Program->Key({"alt+Down"});
    QThread::msleep(300);
    Program->Key({"Return"});
    QThread::msleep(500);
    EXPECT_FALSE(Program->WaitForWindow(importCaption, 1000).isEmpty());
    EXPECT_EQ(ReadBytes(Program->CataloguePath()), original);
    Program->Key({"Tab", "Tab", "Tab", "Return"});
    EXPECT_TRUE(Program->WaitForWindowGone(importCaption));

    TFilmRecord stalker;
    stalker.Title = Cp1251("Сталкер");
    stalker.Year = "1979";
    stalker.Media = 2;
    TFilmRecord mirror;
    mirror.Title = Cp1251("Зеркало");
    mirror.Year = "1975";
    mirror.Media = 1;
    ExpectCatalogue(original + CatalogueBytes({stalker, mirror}));
}

TEST_F(XSuiteTest, AReplaceTypedInRussianWithTheRussianLayoutActiveIsWrittenAndCtrlZPutsItBack)
{
    StartOnFourFilms();
    X.Run("setxkbmap", {"-layout", "ru,us"});
    Program->Key({"ctrl+Cyrillic_er"});   // the key of H
    ASSERT_FALSE(Program->WaitForWindow(QString::fromUtf8("Замена")).isEmpty());
    // "Поле" (before "Найти", where the keyboard starts): "Все поля", then the columns; "Страна" is
    // the fourth.
    Program->Key({"shift+Tab", "Down", "Down", "Down", "Down", "Tab"});
    Program->Type(QString::fromUtf8("РОССИЯ"));
    Program->Key({"Tab"});
    Program->Type(QString::fromUtf8("СССР"));
    Program->Key({"Return"});
    QList<TFilmRecord> replaced = FourFilms();
    for (TFilmRecord& film : replaced)
        film.Country = QStringToCp1251(QString::fromUtf8("СССР"));
    ExpectCatalogue(CatalogueBytes(replaced));
    ASSERT_TRUE(Program->WaitForWindowGone(QString::fromUtf8("Замена")));
    Program->Key({"ctrl+Cyrillic_ya"});   // the key of Z
    ExpectCatalogue(CatalogueBytes(FourFilms()));
}

TEST_F(XSuiteTest, CtrlFCtrlZAndF9WorkWithTheRussianLayoutActive)
{
    StartOnFourFilms();
    X.Run("setxkbmap", {"-layout", "ru,us"});
    Program->Key({"Down", "Delete"});
    ExpectCatalogue(FourFilmsWithout(0));
    Program->Key({"ctrl+Cyrillic_ya"});   // the key of Z
    ExpectCatalogue(CatalogueBytes(FourFilms()));
    Program->Key({"ctrl+Cyrillic_a"});   // the key of F
    EXPECT_FALSE(Program->WaitForWindow(kFindCaption).isEmpty());
    Program->Activate(Program->MainWindow());
    Program->Key({"F9"});
    EXPECT_FALSE(Program->WaitForWindow(QString::fromUtf8("Статистика")).isEmpty());
}

TEST_F(XSuiteTest, TheSearchStandsBelowTheMainWindowCoveringNoneOfItAndFollowsIt)
{
    Start();
    Program->Key({"ctrl+f"});
    const QString find = Program->WaitForWindow(kFindCaption);
    ASSERT_FALSE(find.isEmpty());
    // Below the main window, close to it, covering none of it (once the window manager has
    // framed both).
    const auto besideMain = [&] {
        const QRect main = WindowGeometry(X, Program->MainWindow());
        const QRect search = WindowGeometry(X, find);
        return !search.intersects(main) && search.top() > main.bottom() && search.top() < main.bottom() + 60;
    };
    EXPECT_TRUE(WaitUntil(besideMain, 5000));
    // The search is placed again while the window manager tells the main window's frame; then its
    // place stays.
    QRect search = WindowGeometry(X, find);
    QElapsedTimer steady;
    steady.start();
    WaitUntil(
        [&] {
            const QRect now = WindowGeometry(X, find);
            if (now != search) {
                search = now;
                steady.restart();
            }
            return steady.elapsed() > 2500;
        },
        10000);
    EXPECT_TRUE(besideMain());
    const QRect main = WindowGeometry(X, Program->MainWindow());

    // The window manager frames the moved window again, so its place settles after the move.
    X.Xdo({"windowmove", Program->MainWindow(), "40", "30"});
    const auto moved = [&] { return WindowGeometry(X, Program->MainWindow()).topLeft() - main.topLeft(); };
    WaitUntil([&] { return moved() != QPoint() && WindowGeometry(X, find).topLeft() == search.topLeft() + moved(); },
              5000);
    ASSERT_NE(moved(), QPoint());
    EXPECT_EQ(WindowGeometry(X, find).topLeft(), search.topLeft() + moved());
}

// Films of two likely duplicate groups, with a remake between them that is in none: in file and
// table order Alpha (2000, DVD), Alpha (2000, VHS), Alpha (2010), Bravo (1990, DVD), Bravo (1990, VHS).
QList<TFilmRecord> TwoGroupsAndARemake()
{
    const auto made = [](const char* title, const char* year, const char* format) {
        TFilmRecord film = Film(title, "", format);
        film.Year = year;
        return film;
    };
    return {made("Alpha", "2000", "DVD"), made("Alpha", "2000", "VHS"), made("Alpha", "2010", "DVD"),
            made("Bravo", "1990", "DVD"), made("Bravo", "1990", "VHS")};
}

const QString kDuplicatesCaption = QString::fromUtf8("Возможные дубликаты");
const QString kConfirmCaption = QString::fromUtf8("Подтверждение");

TEST_F(XSuiteTest, DelInTheDuplicatesWindowTwiceDeletesTwoDuplicatesAndNeverTheFilmAfterOneInTheTable)
{
    WriteCatalogue(Program->CataloguePath(), TwoGroupsAndARemake());
    Start();
    // With no film selected: Добавить, Найти…, Заменить…, Статистика…, Возможные дубликаты…
    Program->Key({"shift+F10", "Down", "Down", "Down", "Down", "Down", "Return"});
    ASSERT_FALSE(Program->WaitForWindow(kDuplicatesCaption).isEmpty());

    // The first film of the first group.
    Program->Key({"Down", "Delete"});
    ASSERT_FALSE(Program->WaitForWindow(kConfirmCaption).isEmpty());
    Program->Key({"Return"});
    ASSERT_TRUE(Program->WaitForWindowGone(kConfirmCaption));
    QList<TFilmRecord> expected = TwoGroupsAndARemake();
    expected[0] = TFilmRecord{};
    ExpectCatalogue(CatalogueBytes(expected));

    // The Alpha group is gone; the keyboard is on the first Bravo, in the window.
    Program->Key({"Delete"});
    ASSERT_FALSE(Program->WaitForWindow(kConfirmCaption).isEmpty());
    Program->Key({"Return"});
    ASSERT_TRUE(Program->WaitForWindowGone(kConfirmCaption));
    expected[3] = TFilmRecord{};
    ExpectCatalogue(CatalogueBytes(expected));

    // No group is left: Del in the window deletes nothing.
    Program->Key({"Delete"});
    EXPECT_TRUE(Program->WaitForWindow(kConfirmCaption, 1500).isEmpty());
    ExpectCatalogue(CatalogueBytes(expected));
}

// Where a window's client area begins on the screen.
QPoint ClientOrigin(const XSession& x, const QString& window)
{
    QPoint origin;
    for (const QString& line : x.Run("xwininfo", {"-id", window}).split(QLatin1Char('\n'))) {
        const int value = line.section(QLatin1Char(':'), 1).trimmed().toInt();
        if (line.contains(QLatin1String("Absolute upper-left X")))
            origin.setX(value);
        else if (line.contains(QLatin1String("Absolute upper-left Y")))
            origin.setY(value);
    }
    return origin;
}

// The frame a window manager drew around a window: left, right, top and bottom.
QMargins FrameExtents(const XSession& x, const QString& window)
{
    const QStringList values =
        x.Run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}).section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (values.size() != 4)
        return {};
    return {values[0].trimmed().toInt(), values[2].trimmed().toInt(), values[1].trimmed().toInt(),
            values[3].trimmed().toInt()};
}

TEST_F(XSuiteTest, TheDuplicatesWindowCoversNoneOfTheTableRowsWhereTheFilmsChosenAreShown)
{
    QList<TFilmRecord> films;
    for (int i = 0; i < 40; ++i)
        films << Film(qPrintable(QStringLiteral("Film %1").arg(i, 2, 10, QLatin1Char('0'))));
    films << Film("Zulu") << Film("Zulu", "", "VHS");   // the last rows of the table
    WriteCatalogue(Program->CataloguePath(), films);
    Start();
    // With no film selected: Добавить, Найти…, Заменить…, Статистика…, Возможные дубликаты…
    Program->Key({"shift+F10", "Down", "Down", "Down", "Down", "Down", "Return"});
    const QString window = Program->WaitForWindow(kDuplicatesCaption);
    ASSERT_FALSE(window.isEmpty());
    // The last film chosen with the keyboard, then Enter to go to it in the table.
    Program->Key({"End", "Return"});

    // The table's rows: from its top (8) to its foot (8 + 265) in the main window.
    const QRect main = WindowGeometry(X, Program->MainWindow());
    const QRect rows(main.left() + 8, main.top() + 8, 625, 265);
    const auto clear = [&] {
        const QRect frame = WindowGeometry(X, window).marginsAdded(FrameExtents(X, window));
        return frame.isValid() && !frame.intersects(rows);
    };
    EXPECT_TRUE(WaitUntil(clear, 5000)) << "the window's frame "
                                        << WindowGeometry(X, window).marginsAdded(FrameExtents(X, window)).top()
                                        << " over the table's foot " << rows.bottom();
}

TEST_F(XSuiteTest, TheRowARightClickOpensTheMenuOnStaysHighlightedWhileTheMenuIsOpen)
{
    StartOnFourFilms();
    // The clicked row's line left of the pointer, where the menu does not stand.
    const auto rowLine = [&] {
        const QPoint origin = ClientOrigin(X, Program->MainWindow());
        return X.ScreenLine(origin.x() + 12, origin.y() + kFirstRowY, kFirstRowX - 20);
    };
    const auto share = [](const std::vector<quint32>& line, quint32 colour) {
        return line.empty() ? 0.0 : double(std::count(line.begin(), line.end(), colour)) / double(line.size());
    };
    // A click selects the row: its highlight is the colour most of the line has.
    Program->Click(Program->MainWindow(), kFirstRowX, kFirstRowY);
    QThread::msleep(300);
    const std::vector<quint32> selected = rowLine();
    ASSERT_FALSE(selected.empty()) << "the screen could not be read";
    quint32 highlight = selected.front();
    for (const quint32 colour : selected) {
        if (share(selected, colour) > share(selected, highlight))
            highlight = colour;
    }
    ASSERT_GT(share(selected, highlight), 0.5);
    ASSERT_NE(highlight, 0xFFFFFFu);

    Program->RightClick(Program->MainWindow(), kFirstRowX, kFirstRowY);
    QThread::msleep(1000);   // past the time a window loses its activation in
    EXPECT_GT(share(rowLine(), highlight), 0.5);
    Program->Key({"Escape"});
}

TEST_F(XSuiteTest, EveryWindowAsksForNoMaximiseAndTheWindowManagerOffersNone)
{
    Start();
    // The Motif hints name the buttons and functions a window wants; the window manager answers
    // with the actions it allows.
    const auto checkWindow = [&](const QString& window) {
        ASSERT_FALSE(window.isEmpty());
        const QString hints = X.Run("xprop", {"-id", window, "_MOTIF_WM_HINTS"});
        const QStringList values = hints.section(QLatin1Char('='), 1).split(QLatin1Char(','));
        ASSERT_GE(values.size(), 3) << hints.toStdString();
        bool ok = false;
        const uint functions = values[1].trimmed().toUInt(&ok, 16);
        const uint decorations = values[2].trimmed().toUInt(&ok, 16);
        constexpr uint kFunctionMaximise = 0x10, kFunctionClose = 0x20, kDecorationMaximise = 0x40;
        EXPECT_EQ(functions & kFunctionMaximise, 0u) << hints.toStdString();
        EXPECT_EQ(decorations & kDecorationMaximise, 0u) << hints.toStdString();
        EXPECT_NE(functions & kFunctionClose, 0u) << hints.toStdString();
        const QString actions = X.Run("xprop", {"-id", window, "_NET_WM_ALLOWED_ACTIONS"});
        EXPECT_TRUE(actions.contains("_NET_WM_ACTION_CLOSE")) << actions.toStdString();
        EXPECT_FALSE(actions.contains("MAXIMIZE")) << actions.toStdString();
    };
    {
        SCOPED_TRACE("main window");
        checkWindow(Program->MainWindow());
    }
    {
        SCOPED_TRACE("search");
        Program->Key({"ctrl+f"});
        checkWindow(Program->WaitForWindow(kFindCaption));
        Program->Key({"Escape"});
        ASSERT_TRUE(Program->WaitForWindowGone(kFindCaption));
    }
    {
        SCOPED_TRACE("statistics");
        Program->Activate(Program->MainWindow());
        Program->Key({"F9"});
        const QString window = Program->WaitForWindow(QString::fromUtf8("Статистика"));
        checkWindow(window);
        Program->Key({"Escape"});
        ASSERT_TRUE(Program->WaitForWindowGone(QString::fromUtf8("Статистика")));
    }
    // The modal dialogs, one at a time, each opened by its button in the main window.
    const struct {
        QString caption;
        int x, y;
    } dialogs[] = {{QString::fromUtf8("Добавить запись"), kMainAddX, kMainAddY},
                   {kExportCaption, kMainExportX, kMainExportY},
                   {QString::fromUtf8("О программе"), 720, 20}};
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.caption.toStdString());
        Program->Activate(Program->MainWindow());
        Program->Click(Program->MainWindow(), dialog.x, dialog.y);
        const QString window = Program->WaitForWindow(dialog.caption);
        checkWindow(window);
        Program->Activate(window);
        Program->Key({"alt+F4"});
        ASSERT_TRUE(Program->WaitForWindowGone(dialog.caption));
    }
}


// --- Assistive technology ------------------------------------------------------------------

// A session bus of its own for one test, on which the program's accessibility bridge and the
// checker meet; stopped with the test. It runs in the test's own environment, so the accessibility
// bus it starts puts its socket in the test's runtime folder, never in a folder a parallel run
// shares (where that run's end would take it away).
class SessionBus {
public:
    explicit SessionBus(const QProcessEnvironment& environment)
    {
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~SessionBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(2000);
    }
    const QString& Address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// The focusable controls of a shown window whose name is missing or repeats what they hold, as
// tests/xsuite/accessible_names.py finds them over AT-SPI; a line saying so when the window could
// not be read.
QStringList UnnamedControls(const XSession& x, const QString& caption)
{
    QProcess checker;
    checker.setProcessEnvironment(x.Environment());
    checker.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KADRIX_XSUITE_DIR "/accessible_names.py"), caption});
    if (!checker.waitForFinished(60000)) {
        checker.kill();
        return {QStringLiteral("the checker did not finish for ") + caption};
    }
    QStringList lines = QString::fromUtf8(checker.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (checker.exitCode() != 0)
        lines << QString::fromUtf8(checker.readAllStandardError());
    return lines;
}

TEST_F(XSuiteTest, EveryFocusableControlOfEveryWindowIsNamedForAssistiveTechnology)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
        || !QFileInfo::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher"))
        || QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import pyatspi"}) != 0) {
        GTEST_SKIP() << "needs dbus-daemon, at-spi2-core and python3-pyatspi (scripts/install-deps installs them)";
    }
    const SessionBus bus(X.Environment());
    ASSERT_FALSE(bus.Address().isEmpty()) << "no session bus";
    X.SetVariable(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    X.SetVariable(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    StartOnFourFilms();
    const QString list = Program->File(QStringLiteral("films.csv"));
    WriteBytes(list, QByteArray("Title;Year\r\nSolaris;1972\r\n"));

    // Each window: how it is opened, and how it is closed again, as a person would.
    const struct {
        QString Caption;
        std::function<void()> Open;
        std::function<void(const QString& window)> Close;
    } windows[] = {
        {QStringLiteral("Kadrix"), [] {}, [](const QString&) {}},
        {QString::fromUtf8("Добавить запись"), [&] { Program->Click(Program->MainWindow(), kMainAddX, kMainAddY); },
         [&](const QString&) { Program->Key({"alt+F4"}); }},
        {kFindCaption, [&] { Program->Key({"ctrl+f"}); }, [&](const QString&) { Program->Key({"Escape"}); }},
        {kExportCaption, [&] { OpenExportDialog(); }, [&](const QString& window) { CloseExportDialog(window); }},
        {QString::fromUtf8("О программе"), [&] { Program->Click(Program->MainWindow(), kMainAboutX, kMainAboutY); },
         [&](const QString&) { Program->Key({"alt+F4"}); }},
        {QString::fromUtf8("Импорт"),
         [&] {
             Program->Key({"ctrl+i"});
             QThread::msleep(1500);   // the file dialog, Qt's own, takes the typed name
             Program->Type(list);
             Program->Key({"Return"});
         },
         [&](const QString&) { Program->Key({"Escape"}); }},
        {QString::fromUtf8("Статистика"), [&] { Program->Key({"F9"}); }, [&](const QString&) { Program->Key({"Escape"}); }},
        {QString::fromUtf8("Замена"), [&] { Program->Key({"ctrl+h"}); }, [&](const QString&) { Program->Key({"Escape"}); }},
        // From the context menu of the first film (selected by the right-click), with nothing to
        // undo: Добавить, Изменить, Удалить, Найти…, Заменить…, Статистика…, Возможные дубликаты…,
        // HTML, CSV, Печать…, PDF, Импорт…, Обзор…, Резервные копии…
        {QString::fromUtf8("Возможные дубликаты"),
         [&] {
             Program->RightClick(Program->MainWindow(), kFirstRowX, kFirstRowY);
             Program->Key({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
         },
         [&](const QString& window) {
             Program->Activate(window);
             Program->Key({"alt+F4"});
         }},
        {QString::fromUtf8("Резервные копии"),
         [&] {
             Program->RightClick(Program->MainWindow(), kFirstRowX, kFirstRowY);
             Program->Key({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                           "Down", "Down", "Return"});
         },
         [&](const QString&) { Program->Key({"Escape"}); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Caption.toStdString());
        w.Open();
        const QString window = Program->WaitForWindow(w.Caption);
        ASSERT_FALSE(window.isEmpty());
        EXPECT_EQ(UnnamedControls(X, w.Caption).join(QLatin1Char('\n')).toStdString(), "");
        w.Close(window);
        if (w.Caption != QStringLiteral("Kadrix")) {
            ASSERT_TRUE(Program->WaitForWindowGone(w.Caption));
        }
        Program->Activate(Program->MainWindow());
    }
}

} // namespace
} // namespace kadrix::test
