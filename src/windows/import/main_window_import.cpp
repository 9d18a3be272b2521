// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's import: a list of films chosen and shown in "Импорт", then its films appended
// to the catalogue shown, all or none, as one step that Ctrl+Z takes back.
#include "windows/main/Unit1.h"

#include "store/file/catalogue_file.h"
#include "store/file/other_catalogue.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/import/import_texts.h"
#include "windows/import/import_window.h"
#include "windows/controls/progress_window.h"
#include "windows/texts.h"

#include <QApplication>
#include <QLineEdit>

namespace kadrix {

void TForm1::ImportClick()
{
    ImportDialog.Filter = ImportFilter();
    if (!m_ui.ExecuteOpenDialog(this, ImportDialog))
        return;
    const QString listPath = ImportDialog.FileName;
    if (!m_importWindow)
        m_importWindow = new TImportWindow(m_state.IniPath, m_ui, this);
    // A name ending in ".dat" is another Kadrix catalogue, of either record format; anything else
    // a list of films or a workbook.
    // Either file is read with the progress window past half a second; "Отмена" ends the import.
    if (listPath.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive)) {
        TOtherCatalogue other = [&] {
            TProgressWindow progress(this, ImportCaption(), QStringLiteral("Чтение базы…"));
            return ReadOtherCatalogue(listPath,
                                      progress.Callback());
        }();
        if (other.Cancelled)
            return;
        if (!other.Ok) {
            ShowFailure(m_ui, this, FileNotRead(listPath), other.Reason);
            return;
        }
        // Records that do not look like films (a file of other data, a damaged catalogue) are
        // imported only when the person says so.
        if (other.Damaged > 0
            && !m_ui.AskYesNo(this, ImportCaption(), DamagedRecordsQuestion(other.Damaged, other.Rows.Count())))
            return;
        m_importWindow->OpenCatalogue(listPath, other.Format, std::move(other.Rows), m_model->Rows());
    } else {
        TListImport::Opened opened = [&] {
            TProgressWindow progress(this, ImportCaption(), QStringLiteral("Чтение файла…"));
            return TListImport::Open(listPath, progress.Callback());
        }();
        if (opened.Cancelled)
            return;
        if (!opened.Ok) {
            ShowFailure(m_ui, this, opened.Damaged ? WorkbookDamaged(listPath) : FileNotRead(listPath), opened.Reason);
            return;
        }
        if (!m_importWindow->Open(std::move(opened.List), m_model->Rows()))
            return;
    }
    if (m_importWindow->exec() != QDialog::Accepted)
        return;
    AppendImportedFilms(m_importWindow->View().Plan.Films);
}

void TForm1::AppendImportedFilms(const TCatalogueRows& films)
{
    const QString path = Edit1->text();
    if (films.IsEmpty() || !BackUpBeforeChange(path))
        return;
    TAppendedFilms appended;
    const TWriteResult written = [&] {
        TProgressWindow progress(this, ImportCaption(), QStringLiteral("Импорт фильмов…"));
        return AppendFilms(path, films, &appended, progress.Callback());
    }();
    switch (written.Failure()) {
    case WriteFailure::None:
        m_undo.RecordImport(path, appended);
        FormCreate();
        SelectShownRecord(appended.FirstIndex);
        break;
    case WriteFailure::Cancelled:
        break;
    default:
        ShowFailure(m_ui, this, FileNotWritten(path), written.Reason());
        break;
    }
}

} // namespace kadrix
