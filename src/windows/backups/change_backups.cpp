// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/backups/change_backups.h"

#include "windows/backups/backup_texts.h"
#include "windows/texts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace kadrix {

namespace {

// About 230,000 films: from here on a copy may take long enough to be noticed.
constexpr qint64 kBusyCursorBytes = qint64(100) << 20;

} // namespace

QString BackupFolderFor(const TProgramState& state)
{
    const QString base = state.DataFolder.isEmpty() ? state.ProgramFolder : state.DataFolder;
    return QDir::cleanPath(base + QStringLiteral("/backups"));
}

void WithBusyCursorFor(const QString& path, const std::function<void()>& work)
{
    const bool busy = QFileInfo(path).size() > kBusyCursorBytes;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    work();
    if (busy)
        QApplication::restoreOverrideCursor();
}

TChangeBackups::TChangeBackups(const TProgramState& state, TUiServices& ui) : m_state(state), m_ui(ui) {}

TChangeBackups::~TChangeBackups() = default;

TCatalogueBackups& TChangeBackups::Backups()
{
    if (!m_backups)
        m_backups = std::make_unique<TCatalogueBackups>(BackupFolderFor(m_state));
    return *m_backups;
}

bool TChangeBackups::BeforeChange(QWidget* parent, const QString& path)
{
    TBackupResult result = TBackupResult::Of(BackupOutcome::NotNeeded);
    WithBusyCursorFor(path, [&] { result = Backups().BackUpBeforeFirstChange(path); });
    if (result.Ok())
        return true;
    if (!AskToGoOn(parent, path, result))
        return false;
    Backups().GoOnWithoutBackup(path);
    return true;
}

bool TChangeBackups::BeforeReplacing(QWidget* parent, const QString& path)
{
    TBackupResult result = TBackupResult::Of(BackupOutcome::NotNeeded);
    WithBusyCursorFor(path, [&] { result = Backups().BackUp(path); });
    return result.Ok() || AskToGoOn(parent, path, result);
}

bool TChangeBackups::AskToGoOn(QWidget* parent, const QString& path, const TBackupResult& failed)
{
    return m_ui.AskYesNo(parent, ConfirmCaption(), BackupFailedQuestion(path, failed.Reason()));
}

} // namespace kadrix
