// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Замена": a text replaced in one field (or all) of the films the main table shows, every change
// shown before any is written: the film, the field, the text before and after, and why a change
// cannot be stored as it stands. Modal; "Заменить" accepts it, and its command writes the plan
// shown (see PlanReplace).
#include "store/reports/film_replace.h"
#include "store/rows/catalogue_rows.h"
#include "windows/ui_services.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace kadrix {

class TShownFilms;

// The changes of a plan, one line each: the film, the field, before, after, and a note.
class TReplacePreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum PreviewColumn { FilmColumn, FieldColumn, BeforeColumn, AfterColumn, NoteColumn, PreviewColumns };

    using QAbstractTableModel::QAbstractTableModel;

    // Shows the changes of `plan` over `rows`, which must stay as they are until the next Reset.
    void Reset(const TCatalogueRows* rows, const TReplacePlan* plan, bool cut);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TCatalogueRows* m_rows = nullptr;
    const TReplacePlan* m_plan = nullptr;
    std::vector<int> m_filmOfChange;   // for each change, its film in the plan
    bool m_cut = false;
};

class TReplaceWindow : public QDialog {
    Q_OBJECT
public:
    // The changes are of the films `shown`.
    TReplaceWindow(TUiServices& ui, const TShownFilms& shown, QWidget* owner);

    // Shows the changes over the films shown; the texts typed before stay.
    void Open();
    // Lets go of the rows (the window is closed, or a reload replaces them).
    void LetGoOfRows();
    // Plans the replace again now from what the window holds (it does so by itself shortly after
    // each change).
    void Refresh();

    // What the window shows: the plan, and whether films whose texts would be cut are written cut.
    const TReplacePlan& Plan() const { return m_plan; }
    bool CutChosen() const;
    TReplaceQuery Query() const;

    // Handlers.
    void ReplaceClick();

    QComboBox* FieldBox = nullptr;
    QLineEdit* FindEdit = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* WholeValueBox = nullptr;
    QCheckBox* CutBox = nullptr;
    QTreeView* PreviewView = nullptr;
    QLabel* SummaryLabel = nullptr;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void QueryChanged();
    void ShowSummary();

    TUiServices& m_ui;
    const TShownFilms& m_shown;
    bool m_open = false;   // the window refers to the shown rows, between Open and LetGoOfRows
    TReplacePlan m_plan;
    TReplacePreviewModel m_preview;
    QTimer m_planLater;   // plans again once typing pauses
};

} // namespace kadrix
