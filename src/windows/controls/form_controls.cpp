// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/controls/form_controls.h"

#include "windows/controls/form_style.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace kadrix {

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    // With neither auto-default nor default set, Enter in the dialog clicks this button only while
    // it has the focus, through keyPressEvent.
    setAutoDefault(false);
    setDefault(false);
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    const bool enter = IsEnter(event->key());
    // Enter with Shift, Ctrl or Alt held is left to QPushButton's own handling instead of
    // clicking.
    if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TFormDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is accepted and dropped here, so QDialog never rejects the dialog through it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QPushButton* AddButton(QWidget* window, const char* name, const QString& caption, int left, int top,
                       int width, int height)
{
    auto* button = new TButton(caption, window);
    button->setObjectName(QString::fromLatin1(name));
    Place(button, left, top, width, height);
    return button;
}

QLabel* AddLabel(QWidget* window, const QString& name, const QString& caption, int left, int top)
{
    constexpr int kLabelHeight = 13;
    auto* label = new QLabel(caption, window);
    label->setObjectName(name);
    label->move(left, top);
    label->adjustSize();
    // adjustSize fits the label to its caption, and the height is then raised to at least 13
    // pixels, so a small font still keeps the designed height.
    label->resize(label->width(), std::max(kLabelHeight, label->height()));
    return label;
}

void NameByLabel(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    QString name = label->text();
    // A caption such as "Title:" gives the accessible name "Title"; only one closing colon is
    // removed.
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    field->setAccessibleName(name);
    // A drop-down or number box types into an editor of its own, which takes the keyboard.
    for (QLineEdit* editor : field->findChildren<QLineEdit*>())
        editor->setAccessibleName(name);
}

void SetTabOrder(std::initializer_list<QWidget*> order)
{
    const QWidget* previous = nullptr;
    for (QWidget* control : order) {
        // Each control is chained after the one before it: for {a, b, c} this calls setTabOrder(a,
        // b) and then setTabOrder(b, c). A single control sets nothing.
        if (previous)
            QWidget::setTabOrder(const_cast<QWidget*>(previous), control);
        previous = control;
    }
}

} // namespace kadrix
