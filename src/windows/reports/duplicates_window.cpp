// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/reports/duplicates_window.h"

#include "store/record/cp1251.h"
#include "store/reports/likely_duplicates.h"
#include "windows/controls/form_controls.h"
#include "windows/controls/form_style.h"
#include "windows/controls/progress_window.h"
#include "windows/handler_guard.h"
#include "windows/reports/statistics_texts.h"

#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QStringList>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <iterator>

namespace kadrix {

namespace {

constexpr int kClientWidth = 804;
constexpr int kClientHeight = 300;
// The least height the window is made shorter to, to leave the owner's table in sight: the
// summary, four lines of groups and the buttons.
constexpr int kLeastClientHeight = 170;
constexpr int kGap = 8;
// Up to this many films in groups, every group is shown open; beyond it the first groups are, and
// the others open when clicked (or when a film of theirs is selected): a tree of a hundred
// thousand open groups takes Qt minutes to lay out.
constexpr size_t kMostFilmsOpen = 5000;
constexpr int kGroupsOpen = 100;
// A group's line has no film: its internal id is 0, a film's is its group's place plus one.
constexpr quintptr kGroupLine = 0;

// The background of a differing field: the highlight colour faded into the base, so the text
// keeps its own colour and stays readable on light and dark themes alike.
QColor DifferingBackground()
{
    const QPalette palette = QGuiApplication::palette();
    const QColor base = palette.color(QPalette::Base);
    const QColor mark = palette.color(QPalette::Highlight);
    constexpr double kMark = 0.3;
    return QColor::fromRgbF(float(base.redF() * (1 - kMark) + mark.redF() * kMark),
                            float(base.greenF() * (1 - kMark) + mark.greenF() * kMark),
                            float(base.blueF() * (1 - kMark) + mark.blueF() * kMark));
}

} // namespace

// --- The groups as a tree ----------------------------------------------------------------------

TDuplicatesModel::TDuplicatesModel(const TShownFilms& shown, QObject* parent) : QAbstractItemModel(parent), m_shown(shown)
{
}

void TDuplicatesModel::Reset(std::vector<TDuplicateGroup> groups)
{
    beginResetModel();
    m_groups = std::move(groups);
    endResetModel();
}

void TDuplicatesModel::Clear()
{
    Reset({});
}

int TDuplicatesModel::RowAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kGroupLine)
        return -1;
    const std::vector<int>& rows = m_groups[size_t(index.internalId() - 1)].Rows;
    return index.row() < int(rows.size()) ? rows[size_t(index.row())] : -1;
}

QModelIndex TDuplicatesModel::IndexOfFilm(std::int64_t position) const
{
    for (size_t group = 0; group < m_groups.size(); ++group) {
        const std::vector<int>& rows = m_groups[group].Rows;
        for (size_t film = 0; film < rows.size(); ++film) {
            if (Position(rows[film]) == position)
                return createIndex(int(film), 0, quintptr(group + 1));
        }
    }
    return {};
}

QModelIndex TDuplicatesModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= kColumnCount)
        return {};
    if (!parent.isValid())
        return row < int(m_groups.size()) ? createIndex(row, column, kGroupLine) : QModelIndex();
    if (parent.internalId() != kGroupLine || parent.row() >= int(m_groups.size())
        || row >= int(m_groups[size_t(parent.row())].Rows.size()))
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TDuplicatesModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kGroupLine)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kGroupLine);
}

int TDuplicatesModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    if (parent.internalId() != kGroupLine || parent.column() != 0)
        return 0;
    return int(m_groups[size_t(parent.row())].Rows.size());
}

int TDuplicatesModel::columnCount(const QModelIndex&) const
{
    return kColumnCount;
}

QVariant TDuplicatesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == kGroupLine) {
        if (role != Qt::DisplayRole || index.column() != 0)
            return {};
        const TDuplicateGroup& group = m_groups[size_t(index.row())];
        const int first = group.Rows.front();
        const std::string_view title = Rows().Text(first, ColTitle);
        return DuplicateGroupText(Cp1251ToQString(title.empty() ? Rows().Text(first, ColOrigTitle) : title),
                                  qint64(group.Rows.size()));
    }
    const int row = RowAt(index);
    if (row < 0)
        return {};
    const bool differs = m_groups[size_t(index.internalId() - 1)].DifferingColumns.test(size_t(index.column()));
    switch (role) {
    case Qt::DisplayRole:
        return Cp1251ToQString(Rows().Text(row, index.column()));
    case Qt::FontRole:
        if (differs) {
            QFont font = FormFont();
            font.setBold(true);
            return font;
        }
        break;
    case Qt::BackgroundRole:
        if (differs)
            return DifferingBackground();
        break;
    case Qt::AccessibleDescriptionRole:
        if (differs)
            return QStringLiteral("различается");
        break;
    case Qt::ToolTipRole:
        if (differs)
            return DifferingTexts(m_groups[size_t(index.internalId() - 1)], index.column());
        break;
    default:
        break;
    }
    return {};
}

QString TDuplicatesModel::DifferingTexts(const TDuplicateGroup& group, int column) const
{
    // Rich text, so that the lines keep their spaces and no text of a film reads as markup.
    QStringList lines;
    for (const int row : group.Rows)
        lines << (QStringLiteral("«") + Cp1251ToQString(Rows().Text(row, column)) + QStringLiteral("»")).toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
}

QVariant TDuplicatesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return {};
    return Cp1251ToQString(ColumnCaption(section));
}

// --- The window --------------------------------------------------------------------------------

TDuplicatesWindow::TDuplicatesWindow(TUiServices& ui, const TShownFilms& shown, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint)
    , m_ui(ui)
    , m_shown(shown)
    , m_model(shown)
{
    setObjectName(QStringLiteral("DuplicatesWindow"));
    setWindowTitle(DuplicatesCaption());
    setFont(FormFont());
    setFixedSize(kClientWidth, kClientHeight);
    setModal(false);

    SummaryLabel = AddLabel(this, QStringLiteral("SummaryLabel"), QString(), 8, 8);
    SummaryLabel->setFixedWidth(kClientWidth - 16);

    GroupView = new QTreeView(this);
    GroupView->setObjectName(QStringLiteral("GroupView"));
    GroupView->setAccessibleName(QStringLiteral("Группы возможных дубликатов"));
    GroupView->setModel(&m_model);
    GroupView->setUniformRowHeights(true);
    GroupView->setAllColumnsShowFocus(true);
    GroupView->setSelectionMode(QAbstractItemView::SingleSelection);
    GroupView->setSelectionBehavior(QAbstractItemView::SelectRows);
    GroupView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GroupView->setExpandsOnDoubleClick(false);
    GroupView->header()->setSectionsMovable(false);
    GroupView->header()->setStretchLastSection(false);
    GroupView->header()->setDefaultSectionSize(110);
    GroupView->setColumnWidth(ColTitle, 250);
    GroupView->setColumnWidth(ColOrigTitle, 150);
    Place(GroupView, 8, 26, kClientWidth - 16, kClientHeight - 26 - 41);

    EmptyLabel = AddLabel(this, QStringLiteral("EmptyLabel"), NoDuplicatesText(), 16, 54);

    DeleteButton = AddButton(this, "DeleteButton", QStringLiteral("Удалить"), 8, kClientHeight - 33, 102, 25);
    DeleteButton->setAccessibleName(QStringLiteral("Удалить выбранный фильм"));
    m_hint = AddLabel(this, QStringLiteral("HintLabel"),
                      QStringLiteral("Выбранный фильм выделяется в таблице; Enter — перейти к нему"), 120,
                      kClientHeight - 27);
    m_hint->setEnabled(false);
    CloseButton = AddButton(this, "CloseButton", QStringLiteral("Закрыть"), kClientWidth - 110, kClientHeight - 33, 102, 25);
    SetTabOrder({GroupView, DeleteButton, CloseButton});

    // A click makes a line current before it selects it: the selection is what tells the film.
    connect(GroupView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { RunHandler(this, m_ui, [this] { SelectionChanged(); }); });
    ConnectHandler(GroupView, &QAbstractItemView::doubleClicked, this, m_ui, [this](const QModelIndex& index) {
        if (const int row = m_model.RowAt(index); row >= 0)
            emit FilmActivated(m_model.Position(row));
    });
    ConnectKeyDown(GroupView, this, m_ui, [this](int key) {
        if (key == Qt::Key_Delete) {
            DeleteClick();
        } else if (IsEnter(key)) {
            if (const std::optional<std::int64_t> film = SelectedFilm())
                emit FilmActivated(*film);
        }
    });
    ConnectHandler(DeleteButton, &QPushButton::clicked, this, m_ui, [this] { DeleteClick(); });
    ConnectHandler(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this), &QShortcut::activated, this, m_ui,
                   [this] { emit UndoAsked(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // The groups name rows of the shown films: they go before the rows do, and while the window is
    // open they are found again once the films changed.
    connect(&m_shown, &TShownFilms::RowsAboutToBeReplaced, this, &TDuplicatesWindow::ForgetGroups);
    connect(&m_shown, &TShownFilms::FilmsChanged, this, [this] {
        RunHandler(this, m_ui, [this] {
            if (isVisible())
                Refresh();
        });
    });
}

void TDuplicatesWindow::Open()
{
    if (!isVisible())
        PlaceBesideOwner();
    if (!Refresh())
        return;
    show();
    raise();
    activateWindow();
    GroupView->setFocus(Qt::OtherFocusReason);
}

bool TDuplicatesWindow::Refresh()
{
    std::optional<std::vector<TDuplicateGroup>> found = [&] {
        TProgressWindow progress(isVisible() ? this : parentWidget(), DuplicatesCaption(), DuplicatesSearchText());
        return FindLikelyDuplicates(m_shown.Rows(), progress.Callback());
    }();
    if (!found) {
        m_selectedBefore.reset();
        m_model.Clear();
        done(QDialog::Rejected);
        return false;
    }
    const std::optional<std::int64_t> selected = m_model.Groups().empty() ? m_selectedBefore : SelectedFilm();
    m_selectedBefore.reset();
    m_filling = true;
    m_model.Reset(std::move(*found));
    const std::vector<TDuplicateGroup>& groups = m_model.Groups();
    size_t films = 0;
    for (const TDuplicateGroup& group : groups)
        films += group.Rows.size();
    const int open = films <= kMostFilmsOpen ? m_model.rowCount() : std::min(kGroupsOpen, m_model.rowCount());
    if (open == m_model.rowCount())
        GroupView->expandAll();
    // An open group's line reads across the columns (each such line costs Qt a pass over the
    // lines shown, so only the open ones do).
    for (int group = 0; group < open; ++group) {
        GroupView->expand(m_model.index(group, 0));
        GroupView->setFirstColumnSpanned(group, QModelIndex(), true);
    }
    if (selected)
        SelectFilm(*selected);
    m_filling = false;

    SummaryLabel->setText(groups.empty() ? QString() : DuplicatesSummaryText(qint64(groups.size()), qint64(films)));
    EmptyLabel->setVisible(groups.empty());
    EmptyLabel->raise();
    DeleteButton->setEnabled(SelectedFilm().has_value());
    return true;
}

void TDuplicatesWindow::ForgetGroups()
{
    if (!m_model.Groups().empty() && !m_selectedBefore)
        m_selectedBefore = SelectedFilm();
    m_filling = true;
    m_model.Clear();
    m_filling = false;
}

std::optional<std::int64_t> TDuplicatesWindow::SelectedFilm() const
{
    const QModelIndexList rows = GroupView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const int row = m_model.RowAt(rows.constFirst());
    return row >= 0 ? std::optional<std::int64_t>(m_model.Position(row)) : std::nullopt;
}

bool TDuplicatesWindow::SelectFilm(std::int64_t position)
{
    const QModelIndex film = m_model.IndexOfFilm(position);
    if (!film.isValid())
        return false;
    GroupView->selectionModel()->setCurrentIndex(film, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    GroupView->scrollTo(film);
    return true;
}

void TDuplicatesWindow::SelectionChanged()
{
    const std::optional<std::int64_t> film = SelectedFilm();
    DeleteButton->setEnabled(film.has_value());
    if (film && !m_filling)
        emit FilmSelected(*film);
}

std::vector<std::int64_t> TDuplicatesWindow::FilmsAround(std::int64_t position) const
{
    std::vector<std::int64_t> films;
    for (const TDuplicateGroup& group : m_model.Groups()) {
        for (const int row : group.Rows)
            films.push_back(m_model.Position(row));
    }
    const auto at = std::find(films.begin(), films.end(), position);
    if (at == films.end())
        return {};
    std::vector<std::int64_t> around(at + 1, films.end());
    around.insert(around.end(), std::make_reverse_iterator(at), films.rend());
    return around;
}

void TDuplicatesWindow::DeleteClick()
{
    const std::optional<std::int64_t> film = SelectedFilm();
    if (!film) {
        m_ui.Beep();
        return;
    }
    const std::vector<std::int64_t> around = FilmsAround(*film);
    emit DeleteAsked(*film);
    if (!isVisible())
        return;
    // A deleted film's place goes to the next film still in a group, which the table selects too.
    if (!SelectedFilm()) {
        for (const std::int64_t next : around) {
            if (SelectFilm(next))
                break;
        }
    }
    // The confirmation's box belongs to the main window, which the system activates when the box
    // closes: the keyboard comes back here, so the next Del deletes a film of the groups, never
    // the film after the deleted one in the table.
    raise();
    activateWindow();
    GroupView->setFocus(Qt::OtherFocusReason);
}

void TDuplicatesWindow::SetClientHeight(int height)
{
    setFixedSize(kClientWidth, height);
    GroupView->resize(GroupView->width(), height - 26 - 41);
    DeleteButton->move(DeleteButton->x(), height - 33);
    CloseButton->move(CloseButton->x(), height - 33);
    m_hint->move(m_hint->x(), height - 27);
}

void TDuplicatesWindow::PlaceBesideOwner()
{
    SetClientHeight(kClientHeight);
    const QWidget* owner = parentWidget();
    if (!owner)
        return;
    // This window's frame is not known until the window manager has framed it; the owner's is,
    // and both are drawn alike. The margins are asked of the owner's window itself, which learns
    // them when the window manager frames it (the widget's copy is renewed only by a move).
    const QWindow* ownerWindow = owner->windowHandle();
    const QMargins margins = ownerWindow ? ownerWindow->frameMargins() : QMargins();
    const QRect ownerClient = owner->geometry();
    const QRect ownerFrame = ownerClient.marginsAdded(margins);
    const int frameHeight = height() + margins.top() + margins.bottom();
    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    int frameTop = ownerFrame.bottom() + 1 + kGap;
    int frameLeft = ownerFrame.left();
    if (screen) {
        const QRect available = screen->availableGeometry();
        if (frameTop + frameHeight > available.bottom() + 1)
            frameTop = ownerFrame.top() - kGap - frameHeight;
        if (frameTop < available.top() && m_keptInSight) {
            // Without room above either, it stands over the owner's foot below the kept widget
            // (the table), as tall as the screen leaves it there.
            const int keptBottom = ownerClient.top() + m_keptInSight->mapTo(owner, QPoint(0, m_keptInSight->height())).y();
            const int room = available.bottom() + 1 - keptBottom - margins.top() - margins.bottom();
            if (room >= kLeastClientHeight) {
                SetClientHeight(std::min(kClientHeight, room));
                frameTop = available.bottom() + 1 - (height() + margins.top() + margins.bottom());
            }
        }
        // Without room for that, it stands at the screen's foot, over part of the owner; the owner
        // keeps the film chosen out from under it (ShowRecordInTable).
        if (frameTop < available.top())
            frameTop = std::max(available.top(), available.bottom() + 1 - frameHeight);
        frameLeft = std::clamp(frameLeft, available.left(),
                               std::max(available.left(), available.right() + 1 - width() - margins.left() - margins.right()));
    }
    setGeometry(QRect(QPoint(frameLeft + margins.left(), frameTop + margins.top()), size()));
}

} // namespace kadrix
