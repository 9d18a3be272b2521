// SPDX-License-Identifier: GPL-3.0-or-later
// A long session on one catalogue: two thousand adds, edits, deletes, sorts and exports through
// the windows' handlers. Afterwards the file holds exactly the films expected, and the program's
// memory did not keep growing while it worked.
#include "program_fixture.h"
#include "window_helpers.h"

#include "store/file/catalogue_file.h"
#include "store/record/cp1251.h"
#include "windows/main/Unit1.h"
#include "windows/dialogs/Unit2.h"
#include "windows/dialogs/Unit4.h"
#include "windows/main/catalogue_table_model.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeView>
#include <gtest/gtest.h>

#include <random>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KADRIX_UNDER_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KADRIX_UNDER_ADDRESS_SANITIZER
#endif

namespace kadrix::test {
namespace {

using Kind = ScriptedUi::Kind;

// The resident memory of this process, in kibibytes.
long ResidentKibibytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLong();
    }
    return -1;
}

// What the catalogue file must hold, record by record: deleted records stay where they were.
struct ExpectedRecord {
    TFilmRecord Film;
    bool Live = true;
};

class LongSession : public ::testing::Test {
protected:
    void SetUp() override { m_program.Start(); }

    TForm1& Main() { return m_program.Form1(); }
    TForm2& Editor() { return m_program.Form2(); }
    TForm4& Exporter() { return m_program.Form4(); }

    // What the event loop does between two user actions.
    static void ReturnToTheEventLoop()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void SelectShown(int row) { SelectShownRow(Main(), row); }

    // The first live record showing `row`: the one an update or delete acts on.
    ExpectedRecord& RecordOf(const TFilmRow& row)
    {
        for (ExpectedRecord& record : m_file) {
            if (record.Live && RecordToRow(record.Film) == row)
                return record;
        }
        ADD_FAILURE() << "no live record shows the row";
        return m_file.front();
    }

    // "Добавить": the editor opens to add, the title and comment are typed, OK.
    void Add()
    {
        Editor().SetMode(TForm2::EditMode::Add);
        Editor().Edit1->clear();
        Editor().Edit2->clear();
        Editor().Edit5->clear();
        Editor().show();
        Editor().Edit1->setText(QStringLiteral("Фильм %1").arg(++m_titles));
        Editor().Edit2->setText(QStringLiteral("Film %1").arg(m_titles));
        Editor().Edit5->setText(QStringLiteral("добавлен <b>%1</b>").arg(m_titles));
        const TFilmRecord film = Editor().FieldsToRecord();
        Editor().Button1Click();
        EXPECT_FALSE(Editor().isVisible());
        m_file.push_back({film, true});
    }

    // "Изменить" on a shown row: the editor opens with its texts, the title and comment change.
    void Edit(int shownRow)
    {
        SelectShown(shownRow);
        const TFilmRow key = Main().SelectedRow();
        Editor().SetMode(TForm2::EditMode::Edit);
        Editor().FillFromRow(key);
        Main().FormCloseQuery();
        Editor().show();
        Editor().Edit1->setText(QStringLiteral("Фильм %1").arg(++m_titles));
        Editor().Edit5->setText(QStringLiteral("изменён %1").arg(m_titles));
        const TFilmRecord film = Editor().FieldsToRecord();
        Editor().Button1Click();
        EXPECT_FALSE(Editor().isVisible());
        RecordOf(key).Film = film;
    }

    // "Удалить" on a shown row, confirmed or not.
    void Delete(int shownRow, bool confirm)
    {
        SelectShown(shownRow);
        const TFilmRow key = Main().SelectedRow();
        m_program.Ui.YesNoAnswers.push_back(confirm);
        Main().Button3Click();
        if (confirm)
            RecordOf(key).Live = false;
    }

    // "Экспорт": two columns chosen the first time, the page saved, the dialog closed.
    void Export()
    {
        Exporter().show();
        while (Exporter().ListBox2->count() < 2) {
            Exporter().ListBox1->setCurrentRow(0);
            Exporter().Button2Click();
        }
        const QString page = m_program.File("page.htm");
        m_program.Ui.FileAnswers.push_back(page);
        Exporter().Button3Click();
        Exporter().Button4Click();
        EXPECT_FALSE(Exporter().isVisible());
        const QByteArray total = Cp1251("Всего: ") + QByteArray::number(Main().Model().rowCount());
        EXPECT_TRUE(ReadBytes(page).endsWith(total + "\r\n</body></html>\r\n"));
    }

    int LiveFilms() const
    {
        int live = 0;
        for (const ExpectedRecord& record : m_file)
            live += record.Live ? 1 : 0;
        return live;
    }

    ProgramFixture m_program;
    std::vector<ExpectedRecord> m_file;
    int m_titles = 0;
};

TEST_F(LongSession, TwoThousandMixedOperationsLeaveExactlyTheExpectedFilmsAndNoGrowingMemory)
{
    std::mt19937 random(7);
    const auto below = [&random](int n) { return int(random() % unsigned(n)); };
    long residentAfter500 = 0;

    for (int operation = 0; operation < 2000; ++operation) {
        const int shown = Main().Model().rowCount();
        const int kind = below(100);
        if (kind < 35 || shown == 0)
            Add();
        else if (kind < 60)
            Edit(below(shown));
        else if (kind < 75)
            Delete(below(shown), below(5) != 0);
        else if (kind < 90)
            Main().ListView1ColumnClick(below(kColumnCount));
        else
            Export();
        ReturnToTheEventLoop();

        ASSERT_EQ(Main().Model().rowCount(), LiveFilms()) << "after operation " << operation;
        if (operation + 1 == 500)
            residentAfter500 = ResidentKibibytes();
    }
    EXPECT_TRUE(m_program.Ui.Texts(Kind::Message).isEmpty()) << m_program.Ui.Texts(Kind::Message).join('\n').toStdString();
    EXPECT_TRUE(m_program.Ui.Texts(Kind::Error).isEmpty()) << m_program.Ui.Texts(Kind::Error).join('\n').toStdString();

    const LoadResult loaded = LoadCatalogue(m_program.DefaultCatalogue());
    ASSERT_EQ(loaded.Status, LoadStatus::Loaded);
    std::vector<TFilmRow> expected, stored;
    for (const ExpectedRecord& record : m_file) {
        if (record.Live)
            expected.push_back(RecordToRow(record.Film));
    }
    for (int row = 0; row < loaded.Rows.Count(); ++row)
        stored.push_back(loaded.Rows.Row(row));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(QFile(m_program.DefaultCatalogue()).size(), qint64(m_file.size()) * kFilmRecordSize);

#if defined(__linux__) && !defined(KADRIX_UNDER_ADDRESS_SANITIZER)
    // The catalogue grows by a few hundred films meanwhile, well under a megabyte. (Under the
    // address sanitizer freed memory is held back on purpose, so there it would grow.)
    const long residentAtEnd = ResidentKibibytes();
    ASSERT_GT(residentAfter500, 0);
    EXPECT_LT(residentAtEnd, residentAfter500 + 16 * 1024)
        << "resident memory grew from " << residentAfter500 << " KiB to " << residentAtEnd << " KiB";
#else
    (void)residentAfter500;
#endif
}

} // namespace
} // namespace kadrix::test
