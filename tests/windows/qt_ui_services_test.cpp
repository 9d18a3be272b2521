// SPDX-License-Identifier: GPL-3.0-or-later
// The real UI services: Qt's own texts in Russian, and where and how wide their boxes appear.
#include "windows/ui_services.h"
#include "window_helpers.h"

#include "store/rows/catalogue_order.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace kadrix::test {
namespace {

// Runs `show` (which blocks in a modal box) and acts on the box once it is the active modal window.
void WithModalBox(const std::function<void()>& show, const std::function<void(QMessageBox&)>& act)
{
    WhileModal(show, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        act(*box);
        QAbstractButton* answer = box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok);
        answer->click();
    });
}

class QtUiServicesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TranslationsLoaded = LoadQtTranslations();
        UseRussianFormats();
    }
    static inline bool TranslationsLoaded = false;

    std::unique_ptr<TUiServices> Ui = MakeQtUiServices();
};

TEST_F(QtUiServicesTest, QtsOwnButtonsAndFileDialogTextsAreRussian)
{
    EXPECT_TRUE(TranslationsLoaded);
    WithModalBox([this] { Ui->AskYesNo(nullptr, U("Подтверждение"), U("Вы уверены?")); }, [](QMessageBox& box) {
        EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), U("Да"));
        EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), U("Нет"));
    });
    WithModalBox([this] { Ui->ShowMessage(nullptr, U("Ошибка"), U("Текст")); }, [](QMessageBox& box) {
        EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), U("OK"));
    });

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text().remove(QLatin1Char('&'));
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        texts << button->text().remove(QLatin1Char('&'));
    for (const char* english : {"Look in:", "File name:", "Open", "Cancel", "Files of type:"})
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english).remove(QLatin1Char('&')))) << english;
    EXPECT_TRUE(texts.contains(U("Отмена"))) << texts.join(QLatin1Char('|')).toStdString();
}

// The file dialog's list formats sizes and dates and names folders the Russian way whatever the
// system language; numbers are formatted the Russian way too, and the catalogue still collates
// by the system's locale.
TEST_F(QtUiServicesTest, FileDialogsShowSizesDatesAndFoldersTheRussianWayAndCollationKeepsTheSystemLocale)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(U("Фильмы")));
    QFile big(folder.filePath(QStringLiteral("big.dat")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(1536, 'x'));
    big.close();
    QFile list(folder.filePath(QStringLiteral("list.dat")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QByteArray(10, 'x'));
    list.flush();
    ASSERT_TRUE(list.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(9, 5)), QFileDevice::FileModificationTime));
    list.close();

    TFileDialogState state;
    state.Filter = U("Все файлы|*.*");
    state.FileName = list.fileName();
    WhileModal([&] { Ui->ExecuteOpenDialog(nullptr, state); }, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        const QAbstractItemModel* files = view->model();
        EXPECT_TRUE(QTest::qWaitFor([&] { return files->rowCount(view->rootIndex()) == 3; }));
        QMap<QString, QStringList> rows;
        for (int row = 0; row < files->rowCount(view->rootIndex()); ++row) {
            QStringList texts;
            for (int column = 1; column < 4; ++column)
                texts << files->index(row, column, view->rootIndex()).data().toString();
            rows[files->index(row, 0, view->rootIndex()).data().toString()] = texts;
        }
        EXPECT_EQ(rows.value(QStringLiteral("list.dat")).value(0), U("10 байт"));
        EXPECT_EQ(rows.value(QStringLiteral("big.dat")).value(0), U("1,5 КБ"));
        EXPECT_EQ(rows.value(QStringLiteral("list.dat")).value(2), U("13.12.2026 09:05"));
        EXPECT_EQ(rows.value(U("Фильмы")).value(1), U("Папка"));
        dialog->reject();
    });

    EXPECT_EQ(QLocale().toString(1234567.5, 'f', 1), U("1\u00A0234\u00A0567,5"));
    QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        system = QLocale(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(MakeCatalogueCollator().locale(), system);
}

// A failure's reason goes behind the details button; the box's text stays as it is, and a
// failure without a reason has no details button.
TEST_F(QtUiServicesTest, AFailuresReasonIsTheBoxsDetailsAndItsTextStays)
{
    struct Case {
        const char* what;
        QString details;
    };
    const Case cases[] = {
        {"with a reason", QStringLiteral("Permission denied")},
        {"without a reason", QString()},
    };
    for (const Case& c : cases) {
        WithModalBox([&] { ShowFailure(*Ui, nullptr, U("Не удалось записать файл /x"), c.details); },
                     [&](QMessageBox& box) {
                         EXPECT_EQ(box.windowTitle(), U("Ошибка")) << c.what;
                         EXPECT_EQ(box.text(), U("Не удалось записать файл /x")) << c.what;
                         EXPECT_EQ(box.detailedText(), c.details) << c.what;
                     });
    }
}

// The caption must show whole in a window manager's title bar, beside its icon and three buttons.
TEST_F(QtUiServicesTest, TheConfirmationIsWideEnoughForItsCaption)
{
    WithModalBox([this] { Ui->AskYesNo(nullptr, U("Подтверждение"), U("Вы уверены?")); }, [](QMessageBox& box) {
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        const int caption = QFontMetrics(titleFont).horizontalAdvance(U("Подтверждение"));
        EXPECT_GE(box.width(), caption + 4 * 24) << caption;
    });
}

// A message shown before its window is (the start-up reload's) appears in the middle of the
// screen, not at its top-left corner; once the window is shown, over the window.
TEST_F(QtUiServicesTest, AMessageAppearsCentredOverItsWindowOrTheScreen)
{
    QWidget window;
    window.setFixedSize(804, 309);
    const QPoint screenCentre = QApplication::primaryScreen()->availableGeometry().center();
    const auto centreOf = [](const QWidget& widget) { return widget.frameGeometry().center(); };

    WithModalBox([&] { Ui->ShowMessage(&window, U("Ошибка"), U("Не удалось прочитать файл /x")); },
                 [&](QMessageBox& box) { EXPECT_LE((centreOf(box) - screenCentre).manhattanLength(), 4); });

    window.move(20, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WithModalBox([&] { Ui->ShowMessage(&window, U("Ошибка"), U("Не удалось прочитать файл /x")); },
                 [&](QMessageBox& box) { EXPECT_LE((centreOf(box) - centreOf(window)).manhattanLength(), 4); });
}

} // namespace
} // namespace kadrix::test
