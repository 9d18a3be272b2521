// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/controls/spin_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace kadrix {

TSpinEdit::TSpinEdit(std::function<void()> beep, QWidget* parent)
    : QSpinBox(parent), m_beep(std::move(beep))
{
    setRange(kMinValue, kMaxValue);
    setSingleStep(1);
    setAccelerated(false);
    SetValue(kMinValue);
}

int TSpinEdit::Value() const
{
    return ReadsAs(lineEdit()->text());
}

void TSpinEdit::SetValue(int value)
{
    const int clamped = Clamp(value);
    lineEdit()->setText(QString::number(clamped));
    QSpinBox::setValue(clamped);
}

int TSpinEdit::ReadsAs(const QString& text)
{
    bool isNumber = false;
    const int number = text.toInt(&isNumber, 10);
    return isNumber ? number : kMinValue;
}

int TSpinEdit::Clamp(int value)
{
    return std::clamp(value, kMinValue, kMaxValue);
}

void TSpinEdit::stepBy(int steps)
{
    if (steps == 0)
        return;
    SetValue(Clamp(Value()) + (steps > 0 ? 1 : -1));
    selectAll();
}

QValidator::State TSpinEdit::validate(QString&, int&) const
{
    // Any text may stand in the box: what cannot be typed is refused key by key, and pasted text
    // is taken as it is.
    return QValidator::Acceptable;
}

int TSpinEdit::valueFromText(const QString& text) const
{
    return Clamp(ReadsAs(text));
}

QString TSpinEdit::textFromValue(int value) const
{
    // QSpinBox rewrites its text from the value whenever it refreshes; text that already stands
    // for the value (typed digits, or text that is no number and reads as 1) stays as typed.
    const QString shown = lineEdit() ? lineEdit()->text() : QString();
    if (!shown.isNull() && Clamp(ReadsAs(shown)) == value)
        return shown;
    return QString::number(value);
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    // Stepping from a typed number outside the range brings it to the bound, so both arrows
    // always act.
    return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        stepBy(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_beep();
        event->accept();
        return;
    default:
        break;
    }
    // Shortcuts (copy, paste, select all) are not typed characters.
    const bool typed = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed) {
        const QString text = event->text();
        for (const QChar character : text) {
            if (character.isPrint() && !IsTypeable(character)) {
                m_beep();
                event->accept();
                return;
            }
        }
    }
    QSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    // The number is checked when the focus moves to another control, not when the whole window
    // loses the focus.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        const int typed = Value();
        if (Clamp(typed) != typed)
            SetValue(typed);
    }
    QSpinBox::focusOutEvent(event);
}

bool TSpinEdit::IsTypeable(QChar character) const
{
    if (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
        return true;
    if (character == QLatin1Char('+') || character == QLatin1Char('-'))
        return true;
    // The user's own decimal separator, as the system's spin edit takes it; the Russian formats
    // the interface shows do not change which key types it.
    return QLocale::system().decimalPoint() == QString(character);
}

} // namespace kadrix
