// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/replace_window.h"

#include "store/record/cp1251.h"
#include "windows/controls/form_controls.h"
#include "windows/controls/form_style.h"
#include "windows/handler_guard.h"
#include "windows/main/replace_texts.h"
#include "windows/shown_films.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTreeView>

namespace kadrix {

namespace {

// The window has a fixed size. The edit boxes, the check boxes, the preview, the summary and the
// buttons are placed from its right and bottom edges.
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 430;
// The left edge shared by the inputs, to the right of their labels.
constexpr int kFieldLeft = 88;
// The preview's place.
constexpr int kPreviewTop = 130;
constexpr int kPreviewHeight = 226;

// The field's capacity in bytes, by display column.
int CapacityOf(int column)
{
    // Goes through kFilmFields in order and takes the first field shown at this column. It gives 0
    // when no field is, and ReplaceProblemText reads 0 as a note about another field.
    for (const TFilmField& field : kFilmFields) {
        if (field.Shown == column)
            return field.Capacity;
    }
    return 0;
}

} // namespace

// --- The preview ----------------------------------------------------------------------------

void TReplacePreviewModel::Reset(const TCatalogueRows* rows, const TReplacePlan* plan, bool cut)
{
    // The reset is bracketed, so views drop what they hold of the old plan before the pointers
    // change.
    beginResetModel();
    m_rows = rows;
    m_plan = plan;
    m_cut = cut;
    m_filmOfChange.clear();
    if (m_plan) {
        // Films give ranges of changes, and this inverts them. Example: films with FirstChange 0,
        // ChangeCount 2 and FirstChange 2, ChangeCount 1 give [0, 0, 1]. Every change is assumed
        // to lie in some film's range.
        m_filmOfChange.resize(m_plan->Changes.size());
        for (size_t film = 0; film < m_plan->Films.size(); ++film) {
            const TFilmChanges& changes = m_plan->Films[film];
            for (int i = changes.FirstChange; i < changes.FirstChange + changes.ChangeCount; ++i)
                m_filmOfChange[size_t(i)] = int(film);
        }
    }
    endResetModel();
}

int TReplacePreviewModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: no item has children. Without a plan it has no rows.
    return parent.isValid() || !m_plan ? 0 : int(m_plan->Changes.size());
}

int TReplacePreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : PreviewColumns;
}

QVariant TReplacePreviewModel::data(const QModelIndex& index, int role) const
{
    // After LetGoOfRows both pointers are null, and the view is then shown nothing.
    if (!index.isValid() || !m_plan || !m_rows || index.row() >= int(m_plan->Changes.size()))
        return {};
    const TFieldChange& change = m_plan->Changes[size_t(index.row())];
    const TFilmChanges& film = m_plan->Films[size_t(m_filmOfChange[size_t(index.row())])];
    // Whether a film is written depends on the cut choice, so the same plan greys different lines
    // when CutBox is toggled.
    const bool written = TReplacePlan::IsWritten(film, m_cut);
    // Lines of films that will not be written are drawn in the disabled text colour.
    if (role == Qt::ForegroundRole && !written)
        return QPalette().brush(QPalette::Disabled, QPalette::Text);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case FilmColumn: {
        // A film with no title is named by its original title.
        const std::string_view title = m_rows->Text(change.Row, ColTitle);
        return Cp1251ToQString(title.empty() ? m_rows->Text(change.Row, ColOrigTitle) : title);
    }
    case FieldColumn:
        return Cp1251ToQString(ColumnCaption(change.Column));
    case BeforeColumn:
        return Cp1251ToQString(change.Before);
    case AfterColumn:
        return Cp1251ToQString(change.After);
    case NoteColumn: {
        const QString note = ReplaceProblemText(change.Problem, CapacityOf(change.Column));
        // A change's own problem, or any change of a film that is written, shows the change's own
        // note, which is empty when there is no problem.
        if (written || !note.isEmpty())
            return note;
        // A film left out for a problem of another of its fields.
        return ReplaceProblemText(film.Problem, 0);
    }
    default:
        return {};
    }
}

QVariant TReplacePreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case FilmColumn:
        return QStringLiteral("Фильм");
    case FieldColumn:
        return QStringLiteral("Поле");
    case BeforeColumn:
        return QStringLiteral("Было");
    case AfterColumn:
        return QStringLiteral("Станет");
    case NoteColumn:
        return QStringLiteral("Примечание");
    default:
        return {};
    }
}

// --- The window -----------------------------------------------------------------------------

TReplaceWindow::TReplaceWindow(TUiServices& ui, const TShownFilms& shown, QWidget* owner)
    : QDialog(owner), m_ui(ui), m_shown(shown)
{
    setObjectName(QStringLiteral("ReplaceWindow"));
    // CustomizeWindowHint removes the default title-bar buttons, so only the title, the system
    // menu and the close button stay.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(ReplaceCaption());
    setFont(FormFont());
    setFixedSize(kClientWidth, kClientHeight);

    QLabel* fieldLabel = AddLabel(this, QStringLiteral("FieldLabel"), QStringLiteral("Поле:"), 8, 11);
    FieldBox = new QComboBox(this);
    FieldBox->setObjectName(QStringLiteral("FieldBox"));
    // Each item carries its column as data, and "Все поля" carries TReplaceQuery::kAllFields.
    // Query reads that data, not the item's index.
    FieldBox->addItem(QStringLiteral("Все поля"), TReplaceQuery::kAllFields);
    for (int column = 0; column < kColumnCount; ++column)
        FieldBox->addItem(Cp1251ToQString(ColumnCaption(column)), column);
    // Every field and "Все поля" show at once, with no scrolling.
    FieldBox->setMaxVisibleItems(kColumnCount + 1);
    Place(FieldBox, kFieldLeft, 8, 200, 21);

    QLabel* findLabel = AddLabel(this, QStringLiteral("FindLabel"), QStringLiteral("Найти:"), 8, 38);
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    Place(FindEdit, kFieldLeft, 35, kClientWidth - kFieldLeft - 8, 21);
    QLabel* replaceLabel = AddLabel(this, QStringLiteral("ReplaceLabel"), QStringLiteral("Заменить на:"), 8, 65);
    ReplaceEdit = new QLineEdit(this);
    ReplaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
    Place(ReplaceEdit, kFieldLeft, 62, kClientWidth - kFieldLeft - 8, 21);

    WholeValueBox = new QCheckBox(QStringLiteral("Только всё значение поля"), this);
    WholeValueBox->setObjectName(QStringLiteral("WholeValueBox"));
    Place(WholeValueBox, kFieldLeft, 89, 200, 19);
    CutBox = new QCheckBox(QStringLiteral("Обрезать тексты, которые не помещаются в поле"), this);
    CutBox->setObjectName(QStringLiteral("CutBox"));
    Place(CutBox, kFieldLeft + 210, 89, kClientWidth - kFieldLeft - 218, 19);

    QLabel* previewLabel = AddLabel(this, QStringLiteral("PreviewLabel"), QStringLiteral("Изменения:"), 8, kPreviewTop - 16);
    PreviewView = new QTreeView(this);
    PreviewView->setObjectName(QStringLiteral("PreviewView"));
    PreviewView->setRootIsDecorated(false);
    PreviewView->setUniformRowHeights(true);
    PreviewView->setItemsExpandable(false);
    PreviewView->setAllColumnsShowFocus(true);
    PreviewView->setSelectionMode(QAbstractItemView::SingleSelection);
    PreviewView->setSelectionBehavior(QAbstractItemView::SelectRows);
    PreviewView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PreviewView->setModel(&m_preview);
    PreviewView->header()->setStretchLastSection(true);
    PreviewView->header()->setSectionsMovable(false);
    // The note column takes what width is left, as the last section stretches.
    PreviewView->header()->resizeSection(TReplacePreviewModel::FilmColumn, 150);
    PreviewView->header()->resizeSection(TReplacePreviewModel::FieldColumn, 100);
    PreviewView->header()->resizeSection(TReplacePreviewModel::BeforeColumn, 120);
    PreviewView->header()->resizeSection(TReplacePreviewModel::AfterColumn, 120);
    Place(PreviewView, 8, kPreviewTop, kClientWidth - 16, kPreviewHeight);

    SummaryLabel = AddLabel(this, QStringLiteral("SummaryLabel"), QString(), 8, kPreviewTop + kPreviewHeight + 6);
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines of wrapped summary fit under the preview.
    SummaryLabel->setFixedSize(kClientWidth - 16, 30);

    ReplaceButton = AddButton(this, "ReplaceButton", QStringLiteral("Заменить"), kClientWidth - 190, kClientHeight - 33,
                              88, 25);
    CancelButton = AddButton(this, "CancelButton", QStringLiteral("Отмена"), kClientWidth - 96, kClientHeight - 33, 88, 25);
    // Enter replaces from anywhere in the window (an open drop-down takes it for its entry), and
    // Escape cancels, as the dialog's default and cancel buttons.
    ReplaceButton->setDefault(true);
    SetTabOrder({FieldBox, FindEdit, ReplaceEdit, WholeValueBox, CutBox, PreviewView, ReplaceButton, CancelButton});
    NameByLabel(fieldLabel, FieldBox);
    NameByLabel(findLabel, FindEdit);
    NameByLabel(replaceLabel, ReplaceEdit);
    NameByLabel(previewLabel, PreviewView);

    // Typing restarts this 150 ms single-shot timer, so the plan is made once typing pauses, not
    // on each key.
    m_planLater.setSingleShot(true);
    m_planLater.setInterval(150);
    // Refresh runs through RunHandler, as the button handlers do through ConnectHandler.
    connect(&m_planLater, &QTimer::timeout, this, [this] { RunHandler(this, m_ui, [this] { Refresh(); }); });
    // Each change to the query only restarts the timer; the plan is made when it fires.
    connect(FieldBox, &QComboBox::currentIndexChanged, this, &TReplaceWindow::QueryChanged);
    connect(FindEdit, &QLineEdit::textChanged, this, &TReplaceWindow::QueryChanged);
    connect(ReplaceEdit, &QLineEdit::textChanged, this, &TReplaceWindow::QueryChanged);
    connect(WholeValueBox, &QCheckBox::toggled, this, &TReplaceWindow::QueryChanged);
    // The cut changes only which films are written: no new plan is needed.
    connect(CutBox, &QCheckBox::toggled, this, [this] {
        m_preview.Reset(m_open ? &m_shown.Rows().Rows : nullptr, &m_plan, CutChosen());
        ShowSummary();
    });
    // The plan and its preview refer to the shown rows: a reload that replaces them ends both.
    connect(&m_shown, &TShownFilms::RowsAboutToBeReplaced, this, &TReplaceWindow::LetGoOfRows);
    // Cancel rejects directly, while "Заменить" goes through ReplaceClick, which may refuse.
    ConnectHandler(ReplaceButton, &QPushButton::clicked, this, m_ui, [this] { ReplaceClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TReplaceWindow::Open()
{
    // Set before Refresh, which plans over the shown rows only while the window is open.
    m_open = true;
    Refresh();
    // The last search text is selected, so typing replaces it.
    FindEdit->selectAll();
    FindEdit->setFocus(Qt::OtherFocusReason);
}

void TReplaceWindow::LetGoOfRows()
{
    // Stopping the timer keeps a pending Refresh from firing after the rows are let go.
    m_planLater.stop();
    // The model lets go of the plan before the plan is emptied, so a view never reads a plan being
    // replaced.
    m_preview.Reset(nullptr, nullptr, false);
    m_plan = TReplacePlan();
    m_open = false;
}

bool TReplaceWindow::CutChosen() const
{
    return CutBox->isChecked();
}

TReplaceQuery TReplaceWindow::Query() const
{
    TReplaceQuery query;
    // The column comes from the item's data, or kAllFields.
    query.Column = FieldBox->currentData().toInt();
    query.Find = FindEdit->text();
    query.ReplaceWith = ReplaceEdit->text();
    query.WholeValue = WholeValueBox->isChecked();
    return query;
}

void TReplaceWindow::QueryChanged()
{
    // Restarting an active timer pushes the plan back another 150 ms.
    m_planLater.start();
}

void TReplaceWindow::Refresh()
{
    m_planLater.stop();
    // The model keeps a pointer to m_plan and a map built from it, so it is emptied before m_plan
    // is overwritten and then reset over the new plan.
    m_preview.Reset(nullptr, nullptr, false);
    // When the window is not open, the plan is empty and no rows are read.
    m_plan = m_open ? PlanReplace(m_shown.Rows(), Query()) : TReplacePlan();
    m_preview.Reset(m_open ? &m_shown.Rows().Rows : nullptr, &m_plan, CutChosen());
    ShowSummary();
}

void TReplaceWindow::ShowSummary()
{
    // Both counts and the Replace button follow the cut choice, as WrittenFilms counts cut films
    // only when cutting is chosen.
    SummaryLabel->setText(ReplaceSummary(m_plan.WrittenFilms(CutChosen()), int(m_plan.Changes.size()),
                                         m_plan.CutFilms, m_plan.UnstorableFilms, CutChosen()));
    // The button is disabled when no film would be written, and ReplaceClick checks the same count
    // again.
    ReplaceButton->setEnabled(m_plan.WrittenFilms(CutChosen()) > 0);
}

void TReplaceWindow::ReplaceClick()
{
    // What was typed last is what is replaced, even within the pause before the preview follows.
    if (m_planLater.isActive())
        Refresh();
    // A plan with nothing to write, for instance after Enter with an empty search, beeps and
    // leaves the window open.
    if (m_plan.WrittenFilms(CutChosen()) == 0) {
        m_ui.Beep();
        return;
    }
    // exec in the command returns Accepted, and the command then writes this plan.
    accept();
}

} // namespace kadrix
