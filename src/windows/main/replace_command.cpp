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

#include <algorithm>
#include <string_view>

namespace kadrix {

namespace {

// True when the stored record still shows the row's seventeen texts.
bool ShowsRow(const char* bytes, const TFilmRow& row)
{
    for (int column = 0; column < kColumnCount; ++column) {
        const QByteArray& text = row[size_t(column)];
        if (ColumnText(bytes, column) != std::string_view(text.constData(), size_t(text.size())))
            return false;
    }
    return true;
}

} // namespace

TReplaceCommand::TReplaceCommand(TForm1& main, const TShownFilms& shown, TUiServices& ui, QAction* action)
    : m_main(main), m_shown(shown), m_ui(ui)
{
    ConnectHandler(action, &QAction::triggered, &m_main, m_ui, [this] { Show(); });
}

TReplaceCommand::~TReplaceCommand()
{
    delete m_window;
}

void TReplaceCommand::Show()
{
    if (!m_window)
        m_window = new TReplaceWindow(m_ui, m_shown, &m_main);
    m_window->Open();
    const bool accepted = m_window->exec() == QDialog::Accepted;
    if (accepted)
        WriteReplacedFilms(m_window->Plan(), m_window->CutChosen());
    m_window->LetGoOfRows();
    // The keyboard goes back to the table, where the first film changed is selected.
    m_main.FocusTable();
}

void TReplaceCommand::WriteReplacedFilms(const TReplacePlan& plan, bool cut)
{
    // Each film written: where its record lies, the texts it showed, and the record it becomes.
    struct Written {
        std::int64_t Position;
        TFilmRow Shown;
        TFilmRecordBytes After;
    };
    // The plan's rows: the window lets go of them, and of the plan, when a reload replaces them.
    const TCatalogueRows& rows = m_shown.Rows().Rows;
    std::vector<Written> films;
    std::int64_t firstShown = -1;
    for (const TFilmChanges& film : plan.Films) {
        if (!TReplacePlan::IsWritten(film, cut))
            continue;
        if (firstShown < 0)
            firstShown = film.Position;
        films.push_back({film.Position, rows.Row(film.Row), EncodeFilmRecord(plan.RecordAfter(rows, film))});
    }
    const QString path = m_main.CataloguePath();
    if (films.empty() || !m_main.BackUpBeforeChange(path))
        return;
    std::sort(films.begin(), films.end(), [](const Written& a, const Written& b) { return a.Position < b.Position; });
    std::vector<std::int64_t> indexes;
    indexes.reserve(films.size());
    for (const Written& film : films)
        indexes.push_back(film.Position);

    TRewrittenRecords rewritten;
    const TRewriteResult written = RewriteRecords(path, indexes,
        [&films](size_t i, const char* current, TFilmRecordBytes& next) {
            if (!ShowsRow(current, films[i].Shown))
                return false;
            next = films[i].After;
            return true;
        },
        &rewritten);
    switch (written.Outcome) {
    case RewriteOutcome::Written:
        m_main.RecordRewrite(path, rewritten);
        m_main.ReloadSelectingRecord(firstShown);
        break;
    case RewriteOutcome::RecordChanged:
        ShowFailure(m_ui, &m_main, ReplaceCatalogueChanged(path));
        m_main.Reload();
        break;
    case RewriteOutcome::NotWritten:
        ShowFailure(m_ui, &m_main, ReplaceNotWritten(path), written.Reason);
        break;
    case RewriteOutcome::NotPutBack:
        ShowFailure(m_ui, &m_main, ReplaceNotPutBack(path), written.Reason);
        m_main.Reload();
        break;
    }
}

} // namespace kadrix
