// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_ui.h"

#include <gtest/gtest.h>

namespace kadrix::test {

QStringList ScriptedUi::Texts(Kind kind) const
{
    QStringList texts;
    // Filters ShownItems by kind, keeping their order, so a test can check only the messages, for
    // example.
    for (const Shown& shown : ShownItems)
        if (shown.What == kind)
            texts << shown.Text;
    return texts;
}

void ScriptedUi::ShowMessage(QWidget*, const QString& caption, const QString& text)
{
    // A plain message is stored with empty Details, which tells it apart from a detailed one.
    ShownItems.push_back({Kind::Message, caption, text, {}});
}

void ScriptedUi::ShowDetailedMessage(QWidget*, const QString& caption, const QString& text, const QString& details)
{
    ShownItems.push_back({Kind::Message, caption, text, details});
}

bool ScriptedUi::AskYesNo(QWidget* parent, const QString& caption, const QString& text)
{
    // The question is recorded before it is answered, so it appears in ShownItems even when no
    // answer was scripted.
    ShownItems.push_back({Kind::Question, caption, text, {}});
    if (YesNoAnswers.empty()) {
        // ADD_FAILURE fails the test but lets it go on; the unscripted question is answered "no".
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool answer = YesNoAnswers.front();
    YesNoAnswers.pop_front();
    // Runs after the answer is taken and before it is returned, so the caller sees the effects of
    // closing the box before it acts on the answer.
    if (AfterQuestion)
        AfterQuestion(parent);
    return answer;
}

bool ScriptedUi::ExecuteOpenDialog(QWidget*, TFileDialogState& dialog)
{
    return AnswerFileDialog(Kind::OpenDialog, dialog);
}

bool ScriptedUi::ExecuteSaveDialog(QWidget*, TFileDialogState& dialog)
{
    return AnswerFileDialog(Kind::SaveDialog, dialog);
}

void ScriptedUi::ShowError(QWidget*, const QString& message)
{
    // Errors get the caption "Kadrix" and the text made by ErrorBoxText, so tests compare the text
    // as the box would show it.
    ShownItems.push_back({Kind::Error, QStringLiteral("Kadrix"), ErrorBoxText(message), {}});
}

bool ScriptedUi::AnswerFileDialog(Kind kind, TFileDialogState& dialog)
{
    // The filter and the offered name are recorded before the name is replaced, so a test can
    // check what the dialog proposed.
    ShownItems.push_back({kind, dialog.Filter, dialog.FileName, {}});
    if (FileAnswers.empty()) {
        ADD_FAILURE() << "unexpected file dialog";
        return false;
    }
    const std::optional<QString> answer = FileAnswers.front();
    FileAnswers.pop_front();
    // A nullopt answer cancels: the dialog's name and file type stay untouched.
    if (!answer)
        return false;
    dialog.FileName = *answer;
    // The file type changes only when one was scripted; otherwise FilterIndex keeps the dialog's
    // value.
    if (!FilterIndexAnswers.empty()) {
        dialog.FilterIndex = FilterIndexAnswers.front();
        FilterIndexAnswers.pop_front();
    }
    return true;
}

} // namespace kadrix::test
