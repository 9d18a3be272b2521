// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/reports/statistics_window.h"

#include "windows/controls/form_controls.h"
#include "windows/controls/form_style.h"
#include "windows/handler_guard.h"
#include "windows/controls/progress_window.h"
#include "windows/reports/statistics_texts.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTabBar>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace kadrix {

namespace {

// The window's fixed client size in pixels; the labels, view, hint and button are all placed by
// hand against these.
constexpr int kClientWidth = 560;
constexpr int kClientHeight = 440;
// The tabs sit below the four lines of labels, the last of which is at 68. The view starts right
// under the 24-pixel tab bar, at 116.
constexpr int kTabsTop = 92;
constexpr int kViewTop = kTabsTop + 24;

// The label is empty when made, because Count sets its text. The fixed width keeps a long text
// from changing its size.
QLabel* AddLineLabel(QWidget* window, const char* name, int left, int top, int width)
{
    QLabel* label = AddLabel(window, QString::fromLatin1(name), QString(), left, top);
    label->setFixedWidth(width);
    return label;
}

} // namespace

// --- The table of counts -----------------------------------------------------------------------

void TStatisticsModel::Show(const TCollectionStatistics& statistics, StatisticsTable table)
{
    // The reset is begun before m_entries changes, so views drop what they hold of the old rows
    // before the pointer moves.
    beginResetModel();
    // Points into `statistics` and does not copy it. In the window this is m_statistics, which
    // Count replaces only just before it calls ShowTable again.
    m_entries = &statistics.Table(table);
    m_table = table;
    m_films = statistics.Films;
    // The bars are measured against the largest line but the last one standing for the values
    // not listed, which may hold most films and would leave the others' bars too short to see;
    // its own bar fills its cell.
    m_most = 0;
    // Example: counts 40, 25 and 10 plus a Rest line of 300 give m_most 40. The Rest ratio of 7.5
    // is then capped to 1 in data.
    for (const TStatisticsEntry& entry : *m_entries) {
        if (entry.Kind != EntryKind::Rest)
            m_most = std::max(m_most, entry.Count);
    }
    endResetModel();
}

const TStatisticsEntry* TStatisticsModel::Entry(int row) const
{
    // Null for any row outside the entries, and before the first Show. data and SearchTextFor rely
    // on this to answer nothing for such rows, including row -1 of an invalid index.
    if (!m_entries || row < 0 || size_t(row) >= m_entries->size())
        return nullptr;
    return &(*m_entries)[size_t(row)];
}

int TStatisticsModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: no index has children, and there are no rows until Show is first called.
    return parent.isValid() || !m_entries ? 0 : int(m_entries->size());
}

int TStatisticsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant TStatisticsModel::data(const QModelIndex& index, int role) const
{
    const TStatisticsEntry* entry = Entry(index.row());
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ValueColumn:
            return StatisticsEntryText(m_table, *entry);
        case CountColumn:
            return RussianNumber(entry->Count);
        case ShareColumn:
            // The share is of all films counted, not of the largest line: 25 of 200 films shows
            // "12,5 %", with the Russian decimal comma. The cell is empty when no films were
            // counted, which also avoids dividing by zero.
            return m_films > 0 ? RussianLocale().toString(100.0 * entry->Count / m_films, 'f', 1) + QStringLiteral(" %")
                               : QString();
        }
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == CountColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case BarRole:
        // The count is measured against m_most and capped at 1, so a Rest line above m_most fills
        // its cell. It is 0 when no non-Rest line has a count above zero.
        return m_most > 0 ? std::min(1.0, double(entry->Count) / m_most) : 0.0;
    default:
        break;
    }
    return {};
}

QVariant TStatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ValueColumn:
        // The first column's header follows the table shown, for example "Год" for the year table.
        return StatisticsTableCaption(m_table);
    case CountColumn:
        return QStringLiteral("Фильмов");
    case ShareColumn:
        return QStringLiteral("Доля");
    }
    return {};
}

void TShareBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QString text = item.text;
    // The style draws the background and selection without the text. The text is drawn last, by
    // hand, so it lies over the bar instead of under it.
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    // Without a widget there is no style, so the background is skipped, but the bar and text are
    // still drawn.
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const bool selected = item.state & QStyle::State_Selected;
    const double share = std::clamp(index.data(TStatisticsModel::BarRole).toDouble(), 0.0, 1.0);
    QRect bar = item.rect.adjusted(2, 3, -2, -3);
    // The width is rounded to the nearest pixel, and any share above zero gets at least one pixel.
    // For example, a 204-pixel cell gives a 200-pixel bar, and a share of 0.004 gives int(0.8 +
    // 0.5) = 1.
    bar.setWidth(share > 0 ? std::max(1, int(bar.width() * share + 0.5)) : 0);
    // On a selected row the bar takes the highlighted-text colour, since the highlight colour
    // would vanish into the selection background. An alpha of 90 or 110 out of 255 keeps the text
    // readable over it.
    QColor colour = item.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight);
    colour.setAlpha(selected ? 90 : 110);
    // save and restore keep the pen and font set here from reaching other cells painted with the
    // same painter.
    painter->save();
    if (bar.width() > 0)
        painter->fillRect(bar, colour);
    painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(item.font);
    painter->drawText(item.rect.adjusted(6, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

// --- The window --------------------------------------------------------------------------------

TStatisticsWindow::TStatisticsWindow(TUiServices& ui, const TShownFilms& shown, QWidget* parent)
    : QDialog(parent), m_ui(ui), m_shown(shown)
{
    setObjectName(QStringLiteral("StatisticsWindow"));
    // CustomizeWindowHint turns off the default decorations, so only the title, system menu and
    // close button are shown, with no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(StatisticsCaption());
    setFont(FormFont());
    setFixedSize(kClientWidth, kClientHeight);

    const int width = kClientWidth - 16;
    ScopeLabel = AddLineLabel(this, "ScopeLabel", 8, 8, width);
    FilmsLabel = AddLineLabel(this, "FilmsLabel", 8, 32, 200);
    // The media label starts to the right of the 200-pixel films label and runs to the right
    // margin: 544 − 208 = 336 pixels, ending at 552.
    MediaLabel = AddLineLabel(this, "MediaLabel", 216, 32, width - 208);
    LengthLabel = AddLineLabel(this, "LengthLabel", 8, 50, width);
    SizeLabel = AddLineLabel(this, "SizeLabel", 8, 68, width);
    FilmsLabel->setAccessibleName(QStringLiteral("Число фильмов"));
    MediaLabel->setAccessibleName(QStringLiteral("Число носителей"));
    LengthLabel->setAccessibleName(QStringLiteral("Общая длина"));
    SizeLabel->setAccessibleName(QStringLiteral("Общий размер"));

    TableTabs = new QTabBar(this);
    TableTabs->setObjectName(QStringLiteral("TableTabs"));
    TableTabs->setAccessibleName(QStringLiteral("Таблица: по какому полю считать"));
    TableTabs->setDrawBase(false);
    TableTabs->setExpanding(false);
    // The tabs are added in enum order, so a tab's index is its StatisticsTable value.
    // currentChanged, ShowTable and Count all rely on this.
    for (int table = 0; table < kStatisticsTables; ++table)
        TableTabs->addTab(StatisticsTableCaption(StatisticsTable(table)));
    Place(TableTabs, 8, kTabsTop, width, 24);

    EntryView = new QTreeView(this);
    EntryView->setObjectName(QStringLiteral("EntryView"));
    EntryView->setAccessibleName(QStringLiteral("Значения и число фильмов"));
    EntryView->setModel(&m_model);
    EntryView->setItemDelegateForColumn(TStatisticsModel::ShareColumn, new TShareBarDelegate(EntryView));
    EntryView->setRootIsDecorated(false);
    EntryView->setItemsExpandable(false);
    EntryView->setUniformRowHeights(true);
    EntryView->setAllColumnsShowFocus(true);
    EntryView->setSelectionMode(QAbstractItemView::SingleSelection);
    EntryView->setSelectionBehavior(QAbstractItemView::SelectRows);
    EntryView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EntryView->header()->setSectionsMovable(false);
    EntryView->header()->setStretchLastSection(true);
    EntryView->setColumnWidth(TStatisticsModel::ValueColumn, 270);
    EntryView->setColumnWidth(TStatisticsModel::CountColumn, 70);
    // The view is 440 − 116 − 41 = 283 pixels high, which leaves the bottom strip for the hint and
    // the Close button.
    Place(EntryView, 8, kViewTop, width, kClientHeight - kViewTop - 41);

    QLabel* hint = AddLabel(this, QStringLiteral("HintLabel"),
                            QStringLiteral("Двойной щелчок или Enter — показать эти фильмы в таблице"), 8,
                            kClientHeight - 27);
    // The hint is disabled so it is drawn greyed, as a note rather than a control.
    hint->setEnabled(false);
    CloseButton = AddButton(this, "CloseButton", QStringLiteral("Закрыть"), kClientWidth - 110, kClientHeight - 33, 102, 25);
    SetTabOrder({TableTabs, EntryView, CloseButton});

    ConnectHandler(TableTabs, &QTabBar::currentChanged, this, m_ui,
                   [this](int table) { ShowTable(StatisticsTable(table)); });
    ConnectHandler(EntryView, &QAbstractItemView::doubleClicked, this, m_ui,
                   [this](const QModelIndex& index) { ActivateRow(index.row()); });
    // Enter acts on the current row. With no current row the row is -1, so SearchTextFor returns
    // empty and ActivateRow beeps.
    ConnectKeyDown(EntryView, this, m_ui, [this](int key) {
        if (IsEnter(key))
            ActivateRow(EntryView->currentIndex().row());
    });
    // Ctrl+Tab and Ctrl+Shift+Tab go through the tables from anywhere in the window.
    const auto stepTabs = [this](int step) {
        // Adding the tab count keeps the sum non-negative, so with N tabs, stepping back from the
        // first gives (0 − 1 + N) % N = N − 1, the last tab.
        TableTabs->setCurrentIndex((TableTabs->currentIndex() + step + kStatisticsTables) % kStatisticsTables);
    };
    ConnectHandler(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this), &QShortcut::activated, this, m_ui,
                   [stepTabs] { stepTabs(1); });
    // Qt delivers Shift+Tab as Key_Backtab, so the reverse shortcut has to name Backtab.
    ConnectHandler(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this), &QShortcut::activated,
                   this, m_ui, [stepTabs] { stepTabs(-1); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Figures of films changed since are counted again; a count stopped there closes the window,
    // whose figures would be of films no longer shown.
    connect(&m_shown, &TShownFilms::FilmsChanged, this, [this] {
        RunHandler(this, m_ui, [this] {
            // Changes are counted again only while the window is shown. A closed window does not
            // need this, because Open counts afresh.
            if (isVisible() && !Count())
                reject();
        });
    });
}

bool TStatisticsWindow::Open(const QString& search)
{
    // The new search must be set before Count, which writes it into the scope label. If the count
    // is cancelled, the old search is put back so the window stays as it was.
    const QString searched = std::exchange(m_search, search.trimmed());
    if (Count())
        return true;
    m_search = searched;
    return false;
}

bool TStatisticsWindow::Count()
{
    TCollectionStatistics statistics = [&] {
        // The progress shows over the window once it is visible. On the first Open the window is
        // not yet shown, so the progress goes over its parent, or over the window itself if there
        // is none.
        TProgressWindow progress(isVisible() ? this : parentWidget() ? parentWidget() : this, StatisticsCaption(),
                                 StatisticsCountText());
        // The progress window lives only inside the lambda, so it is destroyed before the labels
        // are filled.
        return CollectStatistics(m_shown.Rows(), progress.Callback());
    }();
    // On cancel, m_statistics and the model's pointer into it are left untouched.
    if (statistics.Cancelled)
        return false;
    // The model shows the tables again (ShowTable) before it is asked for them.
    m_statistics = std::move(statistics);
    ScopeLabel->setText(StatisticsScopeText(m_search));
    FilmsLabel->setText(QStringLiteral("Фильмов: ") + RussianNumber(m_statistics.Films));
    MediaLabel->setText(QStringLiteral("Носителей: ") + RussianNumber(m_statistics.Media));
    LengthLabel->setText(
        MeasureTotalText(QStringLiteral("Общая длина"), m_statistics.Length, TotalLengthText(m_statistics.Length.Sum)));
    SizeLabel->setText(
        MeasureTotalText(QStringLiteral("Общий размер"), m_statistics.Size, TotalSizeText(m_statistics.Size.Sum)));
    // The table chosen last time stays chosen.
    ShowTable(StatisticsTable(std::max(0, TableTabs->currentIndex())));
    // Focus goes to the view so the arrows and Enter act on the entries straight away.
    EntryView->setFocus(Qt::OtherFocusReason);
    return true;
}

void TStatisticsWindow::ShowTable(StatisticsTable table)
{
    // When the tab differs, only the tab is changed here. The model is filled on the second call,
    // which comes through currentChanged, so it is filled once.
    if (TableTabs->currentIndex() != int(table)) {
        TableTabs->setCurrentIndex(int(table));   // comes back here through currentChanged
        return;
    }
    m_model.Show(m_statistics, table);
    // The first row, which has the most films, is made current, so Enter works without a click
    // first.
    EntryView->setCurrentIndex(m_model.index(0, 0));
    EntryView->scrollToTop();
}

QString TStatisticsWindow::SearchTextFor(int row) const
{
    const TStatisticsEntry* entry = m_model.Entry(row);
    if (!entry)
        return {};
    const QString word = SearchWordFor(m_model.Table(), *entry);
    // With no search, the entry's word alone is the text. An empty word gives empty text, which
    // makes ActivateRow beep.
    if (word.isEmpty() || m_search.isEmpty())
        return word;
    // A quote the search left open is closed, so the word stays a word of its own.
    const QString closed = m_search.count(QLatin1Char('"')) % 2 ? QStringLiteral("\"") : QString();
    return m_search + closed + QLatin1Char(' ') + word;
}

void TStatisticsWindow::ActivateRow(int row)
{
    const QString text = SearchTextFor(row);
    if (text.isEmpty()) {
        m_ui.Beep();
        return;
    }
    // The window gives way to the table, which now shows the films asked for.
    accept();
    emit ShowFilms(text);
}

} // namespace kadrix
