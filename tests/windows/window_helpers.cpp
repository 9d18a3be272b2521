// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_helpers.h"

#include "windows/main/Unit1.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/controls/progress_window.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QProgressDialog>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <utility>

namespace kadrix::test {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// ClearAndSelect with Rows drops any earlier selection and selects the whole row, so afterwards
// only displayRow is selected; the current index and the focus are not touched.
void SelectShownRow(TForm1& form, int displayRow)
{
    form.ListView1->selectionModel()->select(form.Model().index(displayRow, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList ShownColumn(const TForm1& form, int column)
{
    QStringList texts;
    const TCatalogueTableModel& model = form.Model();
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.data(model.index(row, column)).toString();
    return texts;
}

void WhileModal(const std::function<void()>& open, const std::function<void(QWidget* modal)>& act)
{
    bool acted = false;
    // A zero-delay single shot fires at the first pass of an event loop, which here is the modal
    // loop that open() starts. If open() returns without running a loop, acted stays false and the
    // expectation below fails.
    QTimer::singleShot(0, [&] {
        acted = true;
        // The QPointer becomes null if act deletes the window, so the close below is then skipped.
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        act(modal);
        if (modal && modal->isVisible())
            modal->close();
    });
    open();
    EXPECT_TRUE(acted) << "no modal loop ran";
}

// Types text key by key, as the keyboard would (Cyrillic included).
void Type(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        // Only ASCII letters and digits get a key code, since their upper-case code equals Qt's
        // key value ('a' gives Qt::Key_A). Any other character, Cyrillic included, is sent as
        // Key_unknown carrying only its text.
        const bool ascii = character.unicode() < 0x80 && character.isLetterOrNumber();
        const Qt::Key key = ascii ? Qt::Key(character.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(character), Qt::NoModifier);
    }
}

// std::exchange saves the old delay in m_before and sets it to 0 in one step. The destructor
// restores it.
ProgressShownAtOnce::ProgressShownAtOnce() : m_before(std::exchange(TProgressWindow::ShowAfterMs, 0)) {}

ProgressShownAtOnce::~ProgressShownAtOnce()
{
    TProgressWindow::ShowAfterMs = m_before;
}

void CancelProgressWhenShown(CancelledProgress& cancelled)
{
    // cancelled is captured by reference, so it must live until the next event-loop pass. Only the
    // first visible QProgressDialog is cancelled; if none is visible, nothing is noted and Pressed
    // stays false.
    QTimer::singleShot(0, [&cancelled] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(window);
            if (!progress || !progress->isVisible())
                continue;
            cancelled.Pressed = true;
            cancelled.Caption = progress->windowTitle();
            cancelled.Text = progress->labelText();
            if (const QPushButton* button = progress->findChild<QPushButton*>())
                cancelled.Button = button->text();
            progress->cancel();
            return;
        }
    });
}

} // namespace kadrix::test
