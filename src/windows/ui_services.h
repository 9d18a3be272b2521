// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything that blocks on the user or leaves the program goes through this interface, so
// tests can answer dialogs and record what was shown.
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace kadrix {

// A file dialog's remembered state: its filter and the name last chosen, offered again.
struct TFileDialogState {
    QString Filter;     // "Все файлы|*.*" style: description|patterns
    QString FileName;
    QString AddedFilter;   // further file types offered after Filter's, in the same style
    int FilterIndex = 1;   // the file type chosen last, counting from 1 across both
    // The dialog's caption for each file type, counting as FilterIndex does: it follows the type
    // chosen, also while the dialog is open. Without one, the system's caption.
    QStringList TypeCaptions;
};

class TUiServices {
public:
    virtual ~TUiServices() = default;

    // A message box without icon and with an OK button.
    virtual void ShowMessage(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The same box with `details` (the system's reason for a failure) behind its details button;
    // with empty details, just the box of ShowMessage.
    virtual void ShowDetailedMessage(QWidget* parent, const QString& caption, const QString& text,
                                     const QString& details) = 0;
    // A message box without icon with Yes and No; true only for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;
    // File dialogs; true and dialog.FileName set when the user chose a name, false when cancelled
    // (the remembered name then stays).
    virtual bool ExecuteOpenDialog(QWidget* parent, TFileDialogState& dialog) = 0;
    virtual bool ExecuteSaveDialog(QWidget* parent, TFileDialogState& dialog) = 0;
    // Opens a web or mail address with the system's handler; the result is not checked.
    virtual void OpenUrl(const QString& url) = 0;
    // The generic error box: stop icon, caption "Kadrix", OK, the text of ErrorBoxText.
    virtual void ShowError(QWidget* parent, const QString& message) = 0;
    virtual void Beep() = 0;
};

// A message box captioned "Ошибка" with the text: how the windows report a failure. `details`,
// when not empty, is the system's reason: it is logged (kadrix.windows) and shown behind the box's
// details button, the text staying as it is.
void ShowFailure(TUiServices& ui, QWidget* parent, const QString& text, const QString& details = QString());

// The error message with a full stop added when its last character sorts after ".".
QString ErrorBoxText(const QString& message);

// The real services over Qt's dialogs and the desktop services.
std::unique_ptr<TUiServices> MakeQtUiServices();

// Loads Qt's Russian translations for its own texts (message-box buttons, file dialogs), whatever
// the system language, since the whole interface is Russian. False when they cannot be found.
bool LoadQtTranslations();

// Formats numbers, sizes and dates the Russian way wherever Qt formats them for the default
// locale, whatever the system language; the system's locale stays as it is for collation.
void UseRussianFormats();

} // namespace kadrix
