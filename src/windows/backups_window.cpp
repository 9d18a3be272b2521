// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/backups_window.h"

#include "store/file_paths.h"
#include "windows/backup_texts.h"
#include "windows/change_backups.h"
#include "windows/form_controls.h"
#include "windows/form_style.h"
#include "windows/handler_guard.h"
#include "windows/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>

namespace kadrix {

namespace {

constexpr int kClientWidth = 610;
constexpr int kClientHeight = 265;
constexpr int kButtonLeft = 472;
constexpr int kButtonWidth = 130;

// Numbers follow the Russian locale: grouped thousands and a decimal comma.
QLocale Russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

} // namespace

// Exactly 1024 already counts as kilobytes: 1023 gives bytes, 1024 gives "1 КБ", and 10485760
// gives "10,0 МБ", since megabytes always keep one decimal.
QString ShownSize(std::int64_t bytes)
{
    const QLocale russian = Russian();
    if (bytes < 1024)
        return russian.toString(qlonglong(bytes)) + QStringLiteral(" байт");
    if (bytes < 1024 * 1024)
        return russian.toString(double(bytes) / 1024, 'f', 0) + QStringLiteral(" КБ");
    return russian.toString(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" МБ");
}

// Read false hides any counts, and zero counts are left out, so Added 0, Removed 2, Changed 0
// gives "удалено 2".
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

TBackupsWindow::TBackupsWindow(const ProgramState& state, UiServices& ui, TChangeBackups& backups, QWidget* parent)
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

    // Rows are whole and single-select, with no editing or expanding, and the last column
    // stretches to fill the width.
    GenerationList = new QTreeWidget(this);
    GenerationList->setAccessibleName(QStringLiteral("Резервные копии"));
    GenerationList->setObjectName(QStringLiteral("GenerationList"));
    GenerationList->setHeaderLabels({QStringLiteral("Дата и время"), QStringLiteral("Фильмов"), QStringLiteral("Размер"),
                                     QStringLiteral("Изменения с тех пор")});
    GenerationList->setRootIsDecorated(false);
    GenerationList->setItemsExpandable(false);
    GenerationList->setUniformRowHeights(true);
    GenerationList->setAllColumnsShowFocus(true);
    GenerationList->setSelectionMode(QAbstractItemView::SingleSelection);
    GenerationList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GenerationList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GenerationList->header()->setSectionsMovable(false);
    GenerationList->header()->setStretchLastSection(true);
    // Date, films and size get fixed widths; the changes column takes the rest through the
    // stretch.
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

    SaveDialog.Filter = QStringLiteral("Все файлы|*.*");
}

// Rereads the generations on each call and compares each one with the catalogue before the window
// is shown; each comparison runs to the end.
void TBackupsWindow::Open(const QString& cataloguePath)
{
    m_catalogue = cataloguePath;
    PathLabel->setText(QStringLiteral("База: ") + cataloguePath);
    PathLabel->setToolTip(cataloguePath);
    m_generations = m_backups.Backups().Generations(cataloguePath);
    GenerationList->clear();
    const QLocale russian = Russian();
    // Row n is built from element n, in order, which Selected relies on.
    for (const TGeneration& generation : m_generations) {
        TGenerationSummary summary;
        // Each comparison runs inside WithBusyCursorFor with the generation's path, one after
        // another, so the list is complete only when all are done.
        WithBusyCursorFor(generation.Path, [&] { summary = CompareGeneration(generation.Path, cataloguePath); });
        auto* item = new QTreeWidgetItem(GenerationList);
        item->setText(0, GenerationDate(generation.Made));
        // "?" when the generation could not be read; the size comes from the generation itself and
        // is shown regardless.
        item->setText(1, summary.Read ? russian.toString(qlonglong(summary.Films)) : QStringLiteral("?"));
        item->setText(2, ShownSize(generation.Bytes));
        item->setText(3, ShownDifference(summary));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // An empty list shows its label and disables Restore and Save; otherwise the first row becomes
    // current, so the buttons act on it.
    const bool any = !m_generations.empty();
    EmptyLabel->setVisible(!any);
    RestoreButton->setEnabled(any);
    SaveAsButton->setEnabled(any);
    if (any)
        GenerationList->setCurrentItem(GenerationList->topLevelItem(0));
    GenerationList->setFocus(Qt::OtherFocusReason);
}

const TGeneration* TBackupsWindow::Selected() const
{
    const QTreeWidgetItem* item = GenerationList->currentItem();
    // The cast only meets indexOfTopLevelItem's signature; null when there is no current item or
    // its row has no generation.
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
    TRestoreResult restored{TBackupResult::Of(BackupOutcome::NotNeeded), TWriteResult::Written(m_catalogue)};
    // Restore fills both results: a backup of the catalogue as it is now, then the write of the
    // generation over it.
    WithBusyCursorFor(m_catalogue, [&] { restored = m_backups.Backups().Restore(generation, m_catalogue); });
    // After a failed backup the person decides: yes copies the generation with no backup and
    // replaces the write result, and no leaves the file as it was.
    if (!restored.Backup) {
        if (!m_backups.AskToGoOn(this, m_catalogue, restored.Backup))
            return;
        WithBusyCursorFor(generation.Path, [&] { restored.Written = m_backups.Backups().CopyGeneration(generation, m_catalogue); });
    }
    // NotRead points at the generation's file and other failures at the catalogue; the window then
    // stays open.
    if (!restored.Written) {
        const bool notRead = restored.Written.Failure() == WriteFailure::NotRead;
        ShowFailure(m_ui, this, notRead ? FileNotRead(generation.Path) : FileNotWritten(m_catalogue),
                    restored.Written.Reason());
        return;
    }
    // Sent only after a successful write; accept then ends the modal exec that showed the window.
    emit CatalogueReplaced();
    accept();
}

void TBackupsWindow::SaveAsClick()
{
    const TGeneration* chosen = Selected();
    if (!chosen)
        return;
    const TGeneration generation = *chosen;
    // A name is made only while the dialog has none: the catalogue's base name, a space, the
    // moment to the minute and ".dat", in the catalogue's folder. Later saves offer the name last
    // chosen, whichever generation is selected.
    if (SaveDialog.FileName.isEmpty()) {
        const QFileInfo catalogue(m_catalogue);
        SaveDialog.FileName = catalogue.dir().filePath(catalogue.completeBaseName() + QLatin1Char(' ')
                                                       + generation.Made.toString(QStringLiteral("yyyy-MM-dd HH-mm"))
                                                       + QStringLiteral(".dat"));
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
    TWriteResult saved = TWriteResult::Written(target);
    // CopyGeneration's result replaces the initial value; on success nothing is shown and the
    // window stays open.
    WithBusyCursorFor(generation.Path, [&] { saved = m_backups.Backups().CopyGeneration(generation, target); });
    // A failure names the unread generation or the unwritten target, as RestoreClick does.
    if (!saved) {
        const bool notRead = saved.Failure() == WriteFailure::NotRead;
        ShowFailure(m_ui, this, notRead ? FileNotRead(generation.Path) : FileNotWritten(target), saved.Reason());
    }
}

} // namespace kadrix
