// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text fields of the record editor: typing stops at the field's capacity, while a text the
// program puts there is shown whole.
class QLineEdit;
class QString;

namespace kadrix {

// Typing and pasting stop at `capacity` characters (one Windows-1251 byte each). A longer text
// the program puts into the field lifts the limit to its own length; editing then lowers it
// again, so typing never lengthens such a text.
void LimitTyping(QLineEdit* edit, int capacity);

// Puts a text into a field whole, however long (only typing is limited), showing its beginning.
void SetFieldText(QLineEdit* edit, const QString& text);

} // namespace kadrix
