// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/controls/choice_box.h"

#include "store/record/cp1251.h"
#include "windows/controls/edit_field.h"
#include "windows/controls/form_controls.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

namespace kadrix {

namespace {

// The drop-down list: a plain list of texts, filled in one step however long.
QStringListModel* ListModel(const QComboBox* combo)
{
    return static_cast<QStringListModel*>(combo->model());
}

} // namespace

TComboBox::TComboBox(int capacity, QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setModel(new QStringListModel(this));
    auto* completer = new QCompleter(model(), this);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::UnsortedModel);
    completer->setFilterMode(Qt::MatchStartsWith);
    setCompleter(completer);
    QLineEdit* edit = lineEdit();
    LimitTyping(edit, capacity);
    // Choosing an entry copies it into the field whole, as any text the program puts there.
    connect(this, &QComboBox::textActivated, edit, [edit](const QString& entry) { kadrix::SetFieldText(edit, entry); });
    edit->installEventFilter(this);
    // The open list's own key handling was installed with the list; this filter, installed after
    // it, sees the keys first.
    view()->installEventFilter(this);
}

void TComboBox::SetFieldText(const QString& text)
{
    kadrix::SetFieldText(lineEdit(), text);
}

QList<QByteArray> TComboBox::Entries() const
{
    const QStringList items = ListModel(this)->stringList();
    QList<QByteArray> entries;
    entries.reserve(items.size());
    for (const QString& item : items)
        entries.append(QStringToCp1251(item));
    return entries;
}

void TComboBox::EmptyList()
{
    const QString text = lineEdit()->text();
    ListModel(this)->setStringList({});
    SetFieldText(text);
}

void TComboBox::FillList(const QList<QByteArray>& entries)
{
    const QString text = lineEdit()->text();
    QStringList items;
    items.reserve(entries.size());
    for (const QByteArray& entry : entries)
        items.append(Cp1251ToQString(entry));
    ListModel(this)->setStringList(items);
    setCurrentIndex(findText(text));
    SetFieldText(text);
}

bool TComboBox::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress && KeyPress(this, static_cast<QKeyEvent*>(event)))
        return true;
    return QComboBox::event(event);
}

bool TComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QComboBox::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == view())
        return OpenListKeyPress(key);
    return watched == lineEdit() && KeyPress(watched, key);
}

// Enter in the open list: the list takes the highlighted entry into the field and closes, then
// the key is reported, once.
bool TComboBox::OpenListKeyPress(QKeyEvent* event)
{
    if (!IsEnter(event->key()) || m_listTakingEnter)
        return false;
    m_listTakingEnter = true;
    QCoreApplication::sendEvent(view(), event);
    m_listTakingEnter = false;
    emit KeyDown(event->key());
    return true;
}

// A key that reaches the drop-down itself (which hands it to its field) or its field directly.
// True when the key was handled here.
bool TComboBox::KeyPress(QObject* watched, QKeyEvent* event)
{
    const bool shown = isVisible();
    emit KeyDown(event->key());
    if (shown && !isVisible())
        return true;
    if (IsEnter(event->key())) {
        if (watched != lineEdit())
            return false;
        // The key goes on to the field and stops there, so that it does not reach the drop-down
        // as well and get reported a second time.
        static_cast<QObject*>(lineEdit())->event(event);
        event->accept();
        return true;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        if (watched == this)
            QComboBox::event(event);
        else
            watched->event(event);
        TakeEntrySpelling();
        return true;
    }
    return false;
}

// Qt's inline completion keeps the letters as typed; the field takes the completing entry's own
// spelling instead, with the completed part still selected so that further typing replaces it.
void TComboBox::TakeEntrySpelling()
{
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    if (!edit->hasSelectedText() || edit->selectionEnd() != text.size())
        return;
    const int index = findText(text, Qt::MatchFixedString);
    if (index < 0 || itemText(index) == text)
        return;
    const QString entry = itemText(index);
    const int start = edit->selectionStart();
    if (entry.size() > edit->maxLength())
        edit->setMaxLength(int(entry.size()));
    edit->setText(entry);
    edit->setSelection(start, int(entry.size()) - start);
}

} // namespace kadrix
