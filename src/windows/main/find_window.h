// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick filter's window "Поиск": one text field whose words the main table's rows must all
// hold, and the count of the films found. Owned by the main window and not modal; it stands just
// below the main window (above it where the screen has no room below), so it covers no film, and
// follows the main window when that moves. Hiding it (Escape, its close button) shows every film
// again.
#include <QDialog>
#include <QTimer>

class QLabel;
class QLineEdit;

namespace kadrix {

class TShownFilms;

class TFindWindow : public QDialog {
    Q_OBJECT
public:
    // `owner` is the main window; `shown` the films its table shows, which the count is of.
    TFindWindow(QWidget* owner, const TShownFilms& shown);

    // Shows the window beside the owner, filters by the text it holds, selects that text and
    // takes the keyboard focus.
    void Open();
    // Shows the window beside the owner and filters by its text, leaving the keyboard where it is.
    void ShowLeavingFocus();
    // Moves the window to its place beside the owner.
    void PlaceBesideOwner();

    // The words typed, which the shown films must all hold.
    QString Text() const;
    // Puts a text in the field, as typing it there would.
    void SetText(const QString& text);
    QLineEdit* SearchField() const { return m_searchField; }

    QLabel* Label1 = nullptr;

    // The gap between the owner's frame and this window's frame.
    static constexpr int kGap = 8;

signals:
    // The search is to show the films whose texts hold every word of `text` (all films for none).
    void SearchChanged(const QString& text);
    // Enter, Down or Tab in the text field: the keyboard goes to the films found.
    void GoToFilms();

public slots:
    // Escape and the close button: the filter goes and every film shows again.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void ApplyFilter();
    void ShowCount();

    const TShownFilms& m_shown;
    QLineEdit* m_searchField = nullptr;
    QTimer m_followOwner;   // places the window again once the owner's moves have settled
};

} // namespace kadrix
