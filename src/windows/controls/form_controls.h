// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Controls shared by the four windows.
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <initializer_list>

namespace kadrix {

// Return on the main keyboard or Enter on the keypad.
inline bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A push button as the windows use it: never a default button, and Enter clicks it while it has
// the keyboard focus and no Shift, Ctrl or Alt is held.
class TButton : public QPushButton {
    Q_OBJECT
public:
    TButton(const QString& caption, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A modal dialog of the program. None has a cancel button, so Escape closes nothing (a control
// that takes Escape for itself still does).
class TFormDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A TButton named `name` at its designed place in `window`.
QPushButton* AddButton(QWidget* window, const char* name, const QString& caption, int left, int top,
                       int width, int height);

// A label named `name` at its designed place, sized to its caption and at least 13 pixels high.
QLabel* AddLabel(QWidget* window, const QString& name, const QString& caption, int left, int top);
// Makes the label name the field for assistive technology: the label is the field's buddy, and its
// caption (without a closing colon) the field's accessible name, so the field is announced by what
// it is, not by what it holds.
void NameByLabel(QLabel* label, QWidget* field);

// Tab moves through the controls in this order.
void SetTabOrder(std::initializer_list<QWidget*> order);

} // namespace kadrix
