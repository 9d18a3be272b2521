// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UI services for window tests: dialogs are answered from scripts set by the test, and everything
// shown is recorded. A dialog the test did not script fails the test.
#include "windows/ui_services.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace kadrix::test {

class ScriptedUi : public TUiServices {
public:
    enum class Kind { Message, Question, Error, OpenDialog, SaveDialog };
    struct Shown {
        Kind What;
        QString Caption;   // for dialogs: the filter
        QString Text;      // for dialogs: the name offered
        QString Details;   // a message's details (the reason of a failure), empty when none
    };

    // Answers, taken front first.
    std::deque<bool> YesNoAnswers;
    std::deque<std::optional<QString>> FileAnswers;   // nullopt cancels
    // The file types chosen in the file dialogs answered with a name (counting from 1); when
    // empty, the type stays as the dialog offered it.
    std::deque<int> FilterIndexAnswers;
    // Runs when a question was answered, with the question's parent: a test makes it do what the
    // system does as a real box closes (activating the window the box belonged to).
    std::function<void(QWidget* parent)> AfterQuestion;

    // What was shown, in order.
    std::vector<Shown> ShownItems;
    QStringList OpenedUrls;
    int Beeps = 0;

    // Convenience: the texts of what was shown of one kind.
    QStringList Texts(Kind kind) const;

    void ShowMessage(QWidget* parent, const QString& caption, const QString& text) override;
    void ShowDetailedMessage(QWidget* parent, const QString& caption, const QString& text,
                             const QString& details) override;
    bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
    bool ExecuteOpenDialog(QWidget* parent, TFileDialogState& dialog) override;
    bool ExecuteSaveDialog(QWidget* parent, TFileDialogState& dialog) override;
    void OpenUrl(const QString& url) override { OpenedUrls << url; }
    void ShowError(QWidget* parent, const QString& message) override;
    void Beep() override { ++Beeps; }

private:
    bool AnswerFileDialog(Kind kind, TFileDialogState& dialog);
};

} // namespace kadrix::test
