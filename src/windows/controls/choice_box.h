// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record editor's completing drop-down: an editable list of entries whose field completes
// what is typed from the entries, case ignored, in the entry's own spelling.
#include <QByteArray>
#include <QComboBox>
#include <QList>

namespace kadrix {

class TComboBox : public QComboBox {
    Q_OBJECT
public:
    // Typing in the field stops at `capacity` characters.
    explicit TComboBox(int capacity, QWidget* parent = nullptr);

    // Puts a text into the field whole, however long.
    void SetFieldText(const QString& text);

    // The entries of the list (Windows-1251), top first.
    QList<QByteArray> Entries() const;
    // Empties the list; the text in the field stays.
    void EmptyList();
    // Adds the entries (Windows-1251) to the list; the text in the field stays.
    void FillList(const QList<QByteArray>& entries);

    bool event(QEvent* event) override;

signals:
    // A key pressed in the drop-down, its field or its open list, reported before the control
    // handles it; Enter in the open list is reported once the list has taken the highlighted
    // entry and closed. A key whose handler closed the window goes no further.
    void KeyDown(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool KeyPress(QObject* watched, QKeyEvent* event);
    bool OpenListKeyPress(QKeyEvent* event);
    void TakeEntrySpelling();

    bool m_listTakingEnter = false;   // the open list is handling Enter before KeyDown is reported
};

} // namespace kadrix
