// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's "Заменить…": a text replaced in the films the table shows, every change seen
// first in "Замена", then written in place in one pass, all or none, as one step that Ctrl+Z takes
// back.
#include "windows/main/Unit1.h"

#include "store/file/record_rewrite.h"
#include "store/reports/film_replace.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/main/replace_texts.h"
#include "windows/main/replace_window.h"

#include <QLineEdit>
#include <QTreeView>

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

void TForm1::ShowReplaceWindow()
{
    if (!m_replaceWindow)
        m_replaceWindow = new TReplaceWindow(m_ui, this);
    m_replaceWindow->Open(ShownRows());
    const bool accepted = m_replaceWindow->exec() == QDialog::Accepted;
    if (accepted)
        WriteReplacedFilms(m_replaceWindow->Plan(), m_replaceWindow->CutChosen());
    m_replaceWindow->LetGoOfRows();
    // The keyboard goes back to the table, where the first film changed is selected.
    activateWindow();
    ListView1->setFocus(Qt::OtherFocusReason);
}

void TForm1::WriteReplacedFilms(const TReplacePlan& plan, bool cut)
{
    // Each film written: where its record lies, the texts it showed, and the record it becomes.
    struct Written {
        std::int64_t Position;
        TFilmRow Shown;
        TFilmRecordBytes After;
    };
    const TCatalogueRows& rows = m_model->Rows();
    std::vector<Written> films;
    std::int64_t firstShown = -1;
    for (const TFilmChanges& film : plan.Films) {
        if (!TReplacePlan::IsWritten(film, cut))
            continue;
        if (firstShown < 0)
            firstShown = film.Position;
        films.push_back({film.Position, rows.Row(film.Row), EncodeFilmRecord(plan.RecordAfter(rows, film))});
    }
    const QString path = Edit1->text();
    if (films.empty() || !BackUpBeforeChange(path))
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
        m_undo.RecordRewrite(path, rewritten);
        FormCreate();
        SelectShownRecord(firstShown);
        break;
    case RewriteOutcome::RecordChanged:
        ShowFailure(m_ui, this, ReplaceCatalogueChanged(path));
        FormCreate();
        break;
    case RewriteOutcome::NotWritten:
        ShowFailure(m_ui, this, ReplaceNotWritten(path), written.Reason);
        break;
    case RewriteOutcome::NotPutBack:
        ShowFailure(m_ui, this, ReplaceNotPutBack(path), written.Reason);
        FormCreate();
        break;
    }
}

} // namespace kadrix
