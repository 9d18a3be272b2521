// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/replace_command.h"

#include "store/file/record_rewrite.h"
#include "store/reports/film_replace.h"
#include "windows/handler_guard.h"
#include "windows/main/Unit1.h"
#include "windows/main/replace_texts.h"
#include "windows/main/replace_window.h"
#include "windows/shown_films.h"

#include <QAction>

namespace kadrix {

// The action's handler runs Show through ConnectHandler, with the main form as the context object.
TReplaceCommand::TReplaceCommand(TForm1& main, const TShownFilms& shown, TUiServices& ui, QAction* action)
    : m_main(main), m_shown(shown), m_ui(ui)
{
    ConnectHandler(action, &QAction::triggered, &m_main, m_ui, [this] { Show(); });
}

TReplaceCommand::~TReplaceCommand()
{
    // The window is made only by the first Show, so this deletes a null pointer, which does
    // nothing, when Show never ran.
    delete m_window;
}

void TReplaceCommand::Show()
{
    // The window is made once and kept, so what was typed in it is still there the next time it
    // opens.
    if (!m_window)
        m_window = new TReplaceWindow(m_ui, m_shown, &m_main);
    m_window->Open();
    const bool accepted = m_window->exec() == QDialog::Accepted;
    if (accepted)
        WriteReplacedFilms(m_window->Plan(), m_window->CutChosen());
    // Runs after the write, whether or not the window was accepted, so the window no longer refers
    // to the shown rows once it is closed.
    m_window->LetGoOfRows();
    // The keyboard goes back to the table, where the first film changed is selected.
    m_main.FocusTable();
}

void TReplaceCommand::WriteReplacedFilms(const TReplacePlan& plan, bool cut)
{
    // The plan's rows: the window lets go of them, and of the plan, when a reload replaces them.
    const TReplaceWrites writes = ReplaceWrites(m_shown.Rows().Rows, plan, cut);
    const QString path = m_main.CataloguePath();
    // The writes are taken from the plan before anything is written. When there is nothing to
    // write, or the backup is refused, the method returns and the file is untouched.
    if (writes.Positions.empty() || !m_main.BackUpBeforeChange(path))
        return;
    TRewrittenRecords rewritten;
    const TRewriteResult written = RewriteRecords(path, writes.Positions,
        [&writes](size_t i, const char* current, TFilmRecordBytes& next) { return writes.Rewrite(i, current, next); },
        &rewritten);
    // Each outcome shows its own message. Only the outcomes after which the file may differ from
    // the shown rows reload them.
    switch (written.Outcome) {
    case RewriteOutcome::Written:
        m_main.RecordRewrite(path, rewritten);
        // The reload replaces the shown rows, and the film first changed is selected again.
        m_main.ReloadSelectingRecord(writes.FirstShown);
        break;
    case RewriteOutcome::RecordChanged:
        ShowFailure(m_ui, &m_main, ReplaceCatalogueChanged(path));
        // The table is shown again from the file as it now stands.
        m_main.Reload();
        break;
    case RewriteOutcome::NotWritten:
        ShowFailure(m_ui, &m_main, ReplaceNotWritten(path), written.Reason);
        // No reload: the message states that no film was changed.
        break;
    case RewriteOutcome::NotPutBack:
        ShowFailure(m_ui, &m_main, ReplaceNotPutBack(path), written.Reason);
        m_main.Reload();
        break;
    }
}

} // namespace kadrix
