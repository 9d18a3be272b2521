// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Импорт": a list of films from a spreadsheet shown before anything is written. The person sees
// the encoding, separator and header row detected, the field each column goes to, the first films
// as they will be stored and what the import finds on the way, changes any of it, and imports.
#include "import/list_import.h"
#include "store/rows/catalogue_rows.h"
#include "store/file/other_catalogue.h"
#include "windows/program_state.h"
#include "windows/shown_films.h"
#include "windows/ui_services.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kadrix {

class TImportWindow : public QDialog {
    Q_OBJECT
public:
    // The settings file keeps the mapping last used for each header row. The films imported are
    // compared with those of the catalogue `shown` is of.
    TImportWindow(const TProgramState& state, const TShownFilms& shown, TUiServices& ui, QWidget* parent);

    // Shows the list with the choices detected, against the films of the catalogue shown; false
    // when the person stopped its reading, and nothing is to be shown.
    bool Open(TListImport list);
    // Shows the films of another catalogue at `path` (read in `format`), against those of the
    // catalogue shown: no encoding, separator or columns to choose.
    void OpenCatalogue(const QString& path, RecordFormat format, TCatalogueRows other);

    // After the window was accepted: the choices made, and the list they apply to.
    const TListChoices& Choices() const { return m_choices; }
    const TListImport& List() const { return m_list; }
    // The view shown now (of the first rows of a large list).
    const TListReading& View() const { return m_view; }

    // The drop-down of the field of a column of the list, made now when it was not yet: the
    // column list makes them only for the columns scrolled into view, so that a list of hundreds
    // of columns opens at once. Null when the list has no such column.
    QComboBox* FieldBox(int column);

    // Handlers.
    void ChoiceChanged();
    void MappingChanged(int column, int field);
    void ImportClick();
    void RowsClick();

    QLabel* PathLabel = nullptr;
    QComboBox* SheetBox = nullptr;   // a workbook's, in place of the encoding and separator
    QComboBox* EncodingBox = nullptr;
    QComboBox* SeparatorBox = nullptr;
    QCheckBox* HeaderBox = nullptr;
    QTableWidget* MappingTable = nullptr;
    QTableWidget* PreviewTable = nullptr;
    QLabel* SummaryLabel = nullptr;
    QComboBox* ExistingBox = nullptr;
    QComboBox* UnstorableBox = nullptr;
    QPushButton* RowsButton = nullptr;
    QPushButton* ImportButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    // Tab and Shift+Tab go through the field of every column of the list in turn.
    bool focusNextPrevChild(bool next) override;

private:
    // Shows the list as read under the choices: `reading` when it is that already, otherwise the
    // list is read again; false, with the view left as it was, when the person stopped the reading.
    bool Refresh(std::optional<TListReading> reading = std::nullopt);
    // The list read under the choices (its preview, or whole), with the progress window past half
    // a second; nothing when "Отмена" stopped it.
    std::optional<TListReading> ReadList(bool whole);
    // The list read under the choices with the header row taken as one when its first row names
    // fields, and shown; false when the person stopped the reading.
    bool ReadFirstRows();
    // The choice controls set from the choices.
    void ShowChoices();
    void ShowMapping();
    // Empties the column list.
    void ClearMapping();
    // Makes the field drop-downs of the columns in view.
    void MakeFieldBoxesInView();
    // The column whose field drop-down `widget` is, -1 for none.
    int FieldBoxColumn(const QWidget* widget) const;
    void ShowPreview();
    void ShowSummary();

    // The films of the catalogue shown, which the imported ones are compared with.
    const TCatalogueRows& Catalogue() const { return m_shown.Rows().Rows; }

    const TProgramState& m_state;
    const TShownFilms& m_shown;
    TUiServices& m_ui;
    TListImport m_list;
    bool m_fromCatalogue = false;   // the films come from another catalogue, not from a list
    TCatalogueRows m_other;         // that catalogue's films
    QList<QWidget*> m_listControls; // the controls only a list has
    QList<QWidget*> m_textControls; // of those, the ones only a list of text has
    QList<QWidget*> m_sheetControls; // the ones only a workbook has
    QLabel* m_previewLabel = nullptr;
    TListChoices m_choices;
    TListReading m_view;
    QList<QComboBox*> m_fieldBoxes;   // of each column shown, null where not made yet
    bool m_filling = false;   // the controls are being set from the view, not by the person
};

// The encodings in the order the window lists them.
QList<TextEncoding> ListedEncodings();
// The separators in the order the window lists them.
QList<QChar> ListedSeparators();

} // namespace kadrix
