// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/controls/edit_field.h"

#include <QLineEdit>

#include <algorithm>

namespace kadrix {

void LimitTyping(QLineEdit* edit, int capacity)
{
    edit->setMaxLength(capacity);
    // After each edit the limit drops to the larger of the capacity and the current length. For
    // example, with capacity 30, a program-set text of 50 characters cut down to 40 lowers the
    // limit to 40, so typing cannot lengthen it again.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, capacity](const QString& text) {
        const int limit = std::max(capacity, int(text.size()));
        if (edit->maxLength() <= limit)
            return;
        const int cursor = edit->cursorPosition();
        edit->setMaxLength(limit);
        edit->setCursorPosition(cursor);
    });
}

void SetFieldText(QLineEdit* edit, const QString& text)
{
    // The limit is raised first so that setText does not cut the text to the old maximum.
    if (text.size() > edit->maxLength())
        edit->setMaxLength(int(text.size()));
    edit->setText(text);
    edit->setCursorPosition(0);
}

} // namespace kadrix
