// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/import/import_command.h"

#include "store/file/catalogue_file.h"
#include "store/file/other_catalogue.h"
#include "windows/controls/progress_window.h"
#include "windows/handler_guard.h"
#include "windows/import/import_texts.h"
#include "windows/import/import_window.h"
#include "windows/main/Unit1.h"
#include "windows/texts.h"

#include <QAction>

namespace kadrix {

TImportCommand::TImportCommand(TForm1& main, const TShownFilms& shown, const TProgramState& state, TUiServices& ui,
                               QAction* action)
    : m_main(main), m_shown(shown), m_state(state), m_ui(ui)
{
    // Import runs inside RunHandler with the main window as parent of the error box, so a refused
    // settings write during an import is shown there and goes no further.
    ConnectHandler(action, &QAction::triggered, &m_main, m_ui, [this] { Import(); });
}

TImportCommand::~TImportCommand()
{
    // The import window is made on the first import and reused by every later one; before that
    // m_window is null and deleting it does nothing.
    delete m_window;
}

void TImportCommand::Import()
{
    QWidget* parent = &m_main;
    ImportDialog.Filter = ImportFilter();
    // A cancelled open dialog ends the import before any file is read or any window made.
    if (!m_ui.ExecuteOpenDialog(parent, ImportDialog))
        return;
    const QString listPath = ImportDialog.FileName;
    // Made only once, so every later import reuses the same window.
    if (!m_window)
        m_window = new TImportWindow(m_state, m_shown, m_ui, parent);
    // A name ending in ".dat" is another Kadrix catalogue, of either record format; anything else
    // a list of films or a workbook.
    // Either file is read with the progress window past half a second; "Отмена" ends the import.
    if (listPath.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive)) {
        // The progress window lives only inside the lambda, so it is closed as soon as the reading
        // returns, before any question or the import window appears.
        TOtherCatalogue other = [&] {
            TProgressWindow progress(parent, ImportCaption(), QStringLiteral("Чтение базы…"));
            return ReadOtherCatalogue(listPath,
                                      progress.Callback());
        }();
        if (other.Cancelled)
            return;
        // A cancelled reading has already returned quietly above; only a real failure reaches this
        // box, with the reason the reader gave.
        if (!other.Ok) {
            ShowFailure(m_ui, parent, FileNotRead(listPath), other.Reason);
            return;
        }
        // Records that do not look like films (a file of other data, a damaged catalogue) are
        // imported only when the person says so.
        if (other.Damaged > 0
            && !m_ui.AskYesNo(parent, ImportCaption(), DamagedRecordsQuestion(other.Damaged, other.Rows.Count())))
            return;
        // The rows are moved into the window; `other` is not used after this.
        m_window->OpenCatalogue(listPath, other.Format, std::move(other.Rows));
    } else {
        TListImport::Opened opened = [&] {
            TProgressWindow progress(parent, ImportCaption(), QStringLiteral("Чтение файла…"));
            return TListImport::Open(listPath, progress.Callback());
        }();
        if (opened.Cancelled)
            return;
        if (!opened.Ok) {
            // A workbook reported as damaged gets its own message; every other failure is told as
            // a file not read.
            ShowFailure(m_ui, parent, opened.Damaged ? WorkbookDamaged(listPath) : FileNotRead(listPath),
                        opened.Reason);
            return;
        }
        // Open returns false only when its first reading was cancelled in the progress window; the
        // window is then not shown.
        if (!m_window->Open(std::move(opened.List)))
            return;
    }
    // The window is modal; only its ImportClick accepts, after the whole list has been read into
    // View, so Plan.Films here is the full set to append.
    if (m_window->exec() != QDialog::Accepted)
        return;
    AppendImportedFilms(m_window->View().Plan.Films);
}

void TImportCommand::AppendImportedFilms(const TCatalogueRows& films)
{
    const QString path = m_main.CataloguePath();
    // An empty import writes nothing and makes no backup; a backup that fails ends it before the
    // catalogue file is touched.
    if (films.IsEmpty() || !m_main.BackUpBeforeChange(path))
        return;
    TAppendedFilms appended;
    const TWriteResult written = [&] {
        TProgressWindow progress(&m_main, ImportCaption(), QStringLiteral("Импорт фильмов…"));
        return AppendFilms(path, films, &appended, progress.Callback());
    }();
    // Only a completed write is recorded for undo and reloaded; a cancelled one shows nothing, any
    // other failure shows the path and the writer's reason.
    switch (written.Failure()) {
    case WriteFailure::None:
        m_main.RecordImport(path, appended);
        // The reload selects the first appended film by its record index.
        m_main.ReloadSelectingRecord(appended.FirstIndex);
        break;
    case WriteFailure::Cancelled:
        break;
    default:
        ShowFailure(m_ui, &m_main, FileNotWritten(path), written.Reason());
        break;
    }
}

} // namespace kadrix
