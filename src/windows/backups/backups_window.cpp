// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/backups/backups_window.h"

#include "store/record/cp1251.h"
#include "store/file/file_paths.h"
#include "windows/backups/backup_texts.h"
#include "windows/backups/change_backups.h"
#include "windows/controls/form_controls.h"
#include "windows/controls/form_style.h"
#include "windows/controls/progress_window.h"
#include "windows/handler_guard.h"
#include "windows/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QShortcut>
#include <QTreeWidget>

namespace kadrix {

namespace {

// Size of the backups window; the buttons sit in a column from kButtonLeft, to the right of the
// list.
constexpr int kClientWidth = 610;
constexpr int kClientHeight = 265;
constexpr int kButtonLeft = 472;
constexpr int kButtonWidth = 130;
constexpr int kChangesWidth = 560;
constexpr int kChangesHeight = 300;

// Every number is formatted with the Russian locale, so thousands are grouped and the decimal
// separator is a comma.
QLocale Russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

} // namespace

// Below 1024 the exact count is shown, below 1024*1024 whole kilobytes, and above that megabytes
// to one decimal: 700 gives "700 байт", 2048 gives "2 КБ", 1572864 gives "1,5 МБ". Negative values
// fall in the first case.
QString ShownSize(std::int64_t bytes)
{
    const QLocale russian = Russian();
    if (bytes < 1024)
        return russian.toString(qlonglong(bytes)) + QStringLiteral(" байт");
    if (bytes < 1024 * 1024)
        return russian.toString(double(bytes) / 1024, 'f', 0) + QStringLiteral(" КБ");
    return russian.toString(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" МБ");
}

// An unread comparison wins over any counts. Otherwise only the non-zero counts are listed, in the
// order added, removed, changed: Added 3, Removed 0, Changed 1 gives "добавлено 3, изменено 1",
// and all zero gives "нет изменений".
QString ShownDifference(const TGenerationSummary& summary)
{
    if (!summary.Read)
        return QStringLiteral("не удалось сравнить");
    QStringList parts;
    const QLocale russian = Russian();
    if (summary.Added)
        parts << QStringLiteral("добавлено ") + russian.toString(qlonglong(summary.Added));
    if (summary.Removed)
        parts << QStringLiteral("удалено ") + russian.toString(qlonglong(summary.Removed));
    if (summary.Changed)
        parts << QStringLiteral("изменено ") + russian.toString(qlonglong(summary.Changed));
    return parts.isEmpty() ? QStringLiteral("нет изменений") : parts.join(QStringLiteral(", "));
}

// The base name keeps every dot but the last suffix, so "kino.v2.dat" yields "kino.v2". A space,
// the moment with hyphens in place of colons (seconds included) and ".dat" follow, so generations
// made in different seconds get different names.
QString SuggestedCopyName(const QString& folder, const QString& cataloguePath, const QDateTime& made)
{
    return QDir(folder).filePath(QFileInfo(cataloguePath).completeBaseName() + QLatin1Char(' ')
                                 + made.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QStringLiteral(".dat"));
}

namespace {

// A list of rows as the backups windows show them: whole rows, one selected, no editing.
QTreeWidget* AddRowList(QWidget* window, const QString& name, const QStringList& headers)
{
    auto* list = new QTreeWidget(window);
    list->setObjectName(name);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(true);
    return list;
}

// Changed, and any value outside the three, ends at the final return with "изменен".
QString ChangeText(TFilmDifference::Kind what)
{
    switch (what) {
    case TFilmDifference::Added:
        return QStringLiteral("добавлен");
    case TFilmDifference::Removed:
        return QStringLiteral("удален");
    case TFilmDifference::Changed:
        break;
    }
    return QStringLiteral("изменен");
}

// Bit n of columns stands for column n, and the captions of the set bits are joined in column
// order: 5 (bits 0 and 2) gives the captions of columns 0 and 2. Bits at or above kColumnCount are
// ignored, and 0 gives an empty string.
QString ChangedFields(std::uint32_t columns)
{
    QStringList captions;
    for (int column = 0; column < kColumnCount; ++column) {
        if (columns & (std::uint32_t(1) << column))
            captions << Cp1251ToQString(ColumnCaption(column));
    }
    return captions.join(QStringLiteral(", "));
}

} // namespace

// Fixed layout: the summary line on top, the list filling the rest, and Close at the bottom right,
// which only rejects the dialog.
TGenerationChangesWindow::TGenerationChangesWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GenerationChangesWindow"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    setFixedSize(kChangesWidth, kChangesHeight);

    SummaryLabel = AddLabel(this, QStringLiteral("SummaryLabel"), QString(), 8, 8);
    SummaryLabel->setFixedWidth(kChangesWidth - 16);
    FilmList = AddRowList(this, QStringLiteral("FilmList"),
                          {QStringLiteral("Изменение"), QStringLiteral("Фильм"), QStringLiteral("Поля")});
    FilmList->setAccessibleName(QStringLiteral("Изменения"));
    FilmList->setColumnWidth(0, 80);
    FilmList->setColumnWidth(1, 220);
    Place(FilmList, 8, 28, kChangesWidth - 16, kChangesHeight - 69);
    CloseButton = AddButton(this, "CloseButton", QStringLiteral("Закрыть"), kChangesWidth - 88, kChangesHeight - 33, 80, 25);
    SetTabOrder({FilmList, CloseButton});
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool TGenerationChangesWindow::Open(const TGeneration& generation, const QString& cataloguePath)
{
    // The progress window lives only inside this lambda, so it is gone before the list is filled.
    // It hangs on the parent, the backups window, because this window is shown only after Open
    // returns.
    const TGenerationDifferences differences = [&] {
        TProgressWindow progress(parentWidget(), BackupsCaption(), ComparingText());
        return ListGenerationDifferences(generation.Path, cataloguePath, progress.Callback());
    }();
    // On cancel the title and list keep whatever the last Open left, which is why the caller must
    // not exec then.
    if (differences.Cancelled)
        return false;
    setWindowTitle(ChangesCaption(generation.Made));
    TGenerationSummary summary;
    summary.Read = differences.Read;
    FilmList->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(differences.Films.size()));
    for (const TFilmDifference& film : differences.Films) {
        // The counts come from the same differences that fill the list, so the summary line agrees
        // with the rows. Each film of one of the three kinds adds one to exactly its own count.
        summary.Added += film.What == TFilmDifference::Added ? 1 : 0;
        summary.Removed += film.What == TFilmDifference::Removed ? 1 : 0;
        summary.Changed += film.What == TFilmDifference::Changed ? 1 : 0;
        items << new QTreeWidgetItem(QStringList{ChangeText(film.What), Cp1251ToQString(film.Title), ChangedFields(film.Columns)});
    }
    FilmList->addTopLevelItems(items);
    SummaryLabel->setText(QStringLiteral("С тех пор: ") + ShownDifference(summary));
    // An empty list gets no current item; focus goes to the list either way, so the keyboard moves
    // through the rows at once.
    if (!items.isEmpty())
        FilmList->setCurrentItem(items.constFirst());
    FilmList->setFocus(Qt::OtherFocusReason);
    return true;
}

TBackupsWindow::TBackupsWindow(const TProgramState& state, TUiServices& ui, TChangeBackups& backups, QWidget* parent)
    : QDialog(parent), m_state(state), m_ui(ui), m_backups(backups)
{
    setObjectName(QStringLiteral("BackupsWindow"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(BackupsCaption());
    setFont(FormFont());
    setFixedSize(kClientWidth, kClientHeight);

    PathLabel = AddLabel(this, QStringLiteral("PathLabel"), QString(), 8, 8);
    PathLabel->setFixedWidth(kClientWidth - 16);

    GenerationList = AddRowList(this, QStringLiteral("GenerationList"),
                                {QStringLiteral("Дата и время"), QStringLiteral("Фильмов"), QStringLiteral("Размер"),
                                 QStringLiteral("Изменения с тех пор")});
    GenerationList->setAccessibleName(QStringLiteral("Резервные копии"));
    GenerationList->setColumnWidth(0, 120);
    GenerationList->setColumnWidth(1, 60);
    GenerationList->setColumnWidth(2, 70);
    Place(GenerationList, 8, 28, kButtonLeft - 16, kClientHeight - 36);

    EmptyLabel = AddLabel(this, QStringLiteral("EmptyLabel"), QStringLiteral("Резервных копий этой базы пока нет"), 16, 56);

    RestoreButton = AddButton(this, "RestoreButton", QStringLiteral("Восстановить"), kButtonLeft, 28, kButtonWidth, 25);
    SaveAsButton = AddButton(this, "SaveAsButton", QStringLiteral("Сохранить как…"), kButtonLeft, 60, kButtonWidth, 25);
    CloseButton = AddButton(this, "CloseButton", QStringLiteral("Закрыть"), kButtonLeft, kClientHeight - 33, kButtonWidth, 25);
    SetTabOrder({GenerationList, RestoreButton, SaveAsButton, CloseButton});

    ConnectHandler(RestoreButton, &QPushButton::clicked, this, m_ui, [this] { RestoreClick(); });
    ConnectHandler(SaveAsButton, &QPushButton::clicked, this, m_ui, [this] { SaveAsClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    ConnectHandler(GenerationList, &QAbstractItemView::doubleClicked, this, m_ui, [this] { ShowChangesClick(); });
    // Return and the keypad's Enter are separate keys, so each gets a shortcut; as widget
    // shortcuts they fire only while the list has focus.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), GenerationList, nullptr, nullptr, Qt::WidgetShortcut);
        ConnectHandler(enter, &QShortcut::activated, this, m_ui, [this] { ShowChangesClick(); });
    }

    SaveDialog.Filter = QStringLiteral("Все файлы|*.*");
}

bool TBackupsWindow::Open(const QString& cataloguePath)
{
    m_catalogue = cataloguePath;
    PathLabel->setText(QStringLiteral("База: ") + cataloguePath);
    PathLabel->setToolTip(cataloguePath);
    // m_generations and the list are rebuilt in the same order, one row per generation; Selected
    // depends on row n matching element n.
    m_generations = m_backups.Backups().Generations(cataloguePath);
    // Every generation is compared first, as one task with one progress window.
    std::vector<TGenerationSummary> summaries;
    {
        // If Open is called while the window is visible, the progress hangs on this window; before
        // exec this window is hidden, so its parent is used.
        TProgressWindow progress(isVisible() ? this : parentWidget(), BackupsCaption(), ComparingText());
        const TProgress whole = progress.Callback();
        const int count = int(m_generations.size());
        // Each comparison reports as part i of count of the single progress, so one bar covers
        // every generation.
        for (int i = 0; i < count; ++i) {
            summaries.push_back(CompareGeneration(m_generations[size_t(i)].Path, cataloguePath,
                                                  ProgressPart(whole, i, count)));
            // Cancel returns before the list is cleared, so the rows on screen stay as they were,
            // and the caller skips exec.
            if (summaries.back().Cancelled)
                return false;
        }
    }
    GenerationList->clear();
    const QLocale russian = Russian();
    for (size_t i = 0; i < m_generations.size(); ++i) {
        const TGeneration& generation = m_generations[i];
        const TGenerationSummary& summary = summaries[i];
        auto* item = new QTreeWidgetItem(GenerationList);
        item->setText(0, GenerationDate(generation.Made));
        // A generation that could not be read shows "?" for its films, while its size is still
        // shown.
        item->setText(1, summary.Read ? russian.toString(qlonglong(summary.Films)) : QStringLiteral("?"));
        item->setText(2, ShownSize(generation.Bytes));
        const QString difference = ShownDifference(summary);
        // A generation made just before a restore shows that label first, then "; " and the
        // difference, such as "добавлено 2".
        item->setText(3, TCatalogueBackups::MadeBeforeRestore(generation)
                             ? MadeBeforeRestoreLabel() + QStringLiteral("; ") + difference
                             : difference);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // With no generations the empty label shows and Restore and Save are disabled. Otherwise the
    // first row is made current, so the buttons act on it.
    const bool any = !m_generations.empty();
    EmptyLabel->setVisible(!any);
    RestoreButton->setEnabled(any);
    SaveAsButton->setEnabled(any);
    if (any)
        GenerationList->setCurrentItem(GenerationList->topLevelItem(0));
    GenerationList->setFocus(Qt::OtherFocusReason);
    return true;
}

const TGeneration* TBackupsWindow::Selected() const
{
    const QTreeWidgetItem* item = GenerationList->currentItem();
    // indexOfTopLevelItem takes only a non-const pointer, hence the cast; the item is not changed.
    // No current item, or a row beyond m_generations, gives null.
    const int row = item ? GenerationList->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
    return row >= 0 && size_t(row) < m_generations.size() ? &m_generations[size_t(row)] : nullptr;
}

void TBackupsWindow::RestoreClick()
{
    const TGeneration* chosen = Selected();
    if (!chosen)
        return;
    const TGeneration generation = *chosen;
    if (!m_ui.AskYesNo(this, ConfirmCaption(), RestoreQuestion(m_catalogue, generation.Made)))
        return;
    // The state now becomes a generation first; then the copy replaces the file whole or not at all.
    // A long copy shows its progress; "Отмена" leaves the catalogue as it was and the window open.
    TRestoreResult restored = [&] {
        TProgressWindow progress(this, BackupsCaption(), RestoringText());
        return m_backups.Backups().Restore(generation, m_catalogue, progress.Callback());
    }();
    // Restore first makes a generation of the catalogue as it is now, then copies. When that
    // backup failed for any reason but cancel, the person is asked: yes copies the generation
    // again without a backup, in a fresh progress window; no writes nothing.
    if (!restored.Backup && restored.Backup.Outcome() != BackupOutcome::Cancelled) {
        if (!m_backups.AskToGoOn(this, m_catalogue, restored.Backup))
            return;
        TProgressWindow progress(this, BackupsCaption(), RestoringText());
        // Only Written is replaced; Backup keeps its failure, so the signal below sends an empty
        // `before`.
        restored.Written = m_backups.Backups().CopyGeneration(generation, m_catalogue, progress.Callback());
    }
    // "Отмена" in either copy leaves the window open, with no message.
    if (restored.Written.Failure() == WriteFailure::Cancelled)
        return;
    // NotRead names the generation's file as the one that failed; every other failure names the
    // catalogue.
    if (!restored.Written) {
        const bool notRead = restored.Written.Failure() == WriteFailure::NotRead;
        ShowFailure(m_ui, this, notRead ? FileNotRead(generation.Path) : FileNotWritten(m_catalogue),
                    restored.Written.Reason());
        return;
    }
    // `before` is the backup's path when that backup succeeded and empty otherwise; accept ends
    // the exec that showed this window.
    emit CatalogueReplaced(restored.Backup ? restored.Backup.Path() : QString(), generation.Made);
    accept();
}

void TBackupsWindow::ShowChangesClick()
{
    const TGeneration* chosen = Selected();
    if (!chosen)
        return;
    // Made once, with this window as parent, and reused for every generation.
    if (!ChangesWindow)
        ChangesWindow = new TGenerationChangesWindow(this);
    if (ChangesWindow->Open(*chosen, m_catalogue))
        ChangesWindow->exec();
}

void TBackupsWindow::SaveAsClick()
{
    const TGeneration* chosen = Selected();
    if (!chosen)
        return;
    const TGeneration generation = *chosen;
    // A generation other than the one saved last gets a name of its own (its moment to the second),
    // in the folder chosen last; saving the same one again offers the name chosen for it.
    if (SaveDialog.FileName.isEmpty() || m_savedGeneration != generation.Path) {
        const QString folder = SaveDialog.FileName.isEmpty() ? QFileInfo(m_catalogue).absolutePath()
                                                             : QFileInfo(SaveDialog.FileName).absolutePath();
        SaveDialog.FileName = QDir::toNativeSeparators(SuggestedCopyName(folder, m_catalogue, generation.Made));
        m_savedGeneration = generation.Path;
    }
    if (!m_ui.ExecuteSaveDialog(this, SaveDialog))
        return;
    const QString target = SaveDialog.FileName;
    // The copy is a separate file: neither the catalogue shown nor the settings file is replaced.
    if (IsSameFile(target, m_catalogue)) {
        ShowFailure(m_ui, this, OutputIsShownCatalogue());
        return;
    }
    if (IsSameFile(target, m_state.IniPath)) {
        ShowFailure(m_ui, this, OutputIsSettingsFile());
        return;
    }
    // Another catalogue named as the target is kept as a generation of its own before it goes.
    if (!m_backups.BeforeReplacing(this, target))
        return;
    const TWriteResult saved = [&] {
        TProgressWindow progress(this, BackupsCaption(), SavingCopyText());
        return m_backups.Backups().CopyGeneration(generation, target, progress.Callback());
    }();
    // A cancelled copy is silent, and a successful save shows nothing; either way the window stays
    // open.
    if (!saved && saved.Failure() != WriteFailure::Cancelled) {
        const bool notRead = saved.Failure() == WriteFailure::NotRead;
        ShowFailure(m_ui, this, notRead ? FileNotRead(generation.Path) : FileNotWritten(target), saved.Reason());
    }
}

} // namespace kadrix
