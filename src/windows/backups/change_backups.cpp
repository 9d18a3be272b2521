// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/backups/change_backups.h"

#include "windows/backups/backup_texts.h"
#include "windows/controls/progress_window.h"
#include "windows/texts.h"

#include <QDir>

namespace kadrix {

QString BackupFolderFor(const TProgramState& state)
{
    // An empty DataFolder means the program folder. cleanPath folds a doubled slash, so a base
    // ending in "/" still gives a single ".../backups".
    const QString base = state.DataFolder.isEmpty() ? state.ProgramFolder : state.DataFolder;
    return QDir::cleanPath(base + QStringLiteral("/backups"));
}

TChangeBackups::TChangeBackups(const TProgramState& state, TUiServices& ui) : m_state(state), m_ui(ui) {}

TChangeBackups::~TChangeBackups() = default;

TCatalogueBackups& TChangeBackups::Backups()
{
    // Created on first use, so the folder is read from the state only then.
    if (!m_backups)
        m_backups = std::make_unique<TCatalogueBackups>(BackupFolderFor(m_state));
    return *m_backups;
}

bool TChangeBackups::BeforeChange(QWidget* parent, const QString& path)
{
    const TBackupResult result = [&] {
        TProgressWindow progress(parent, BackupsCaption(), BackingUpText());
        return Backups().BackUpBeforeFirstChange(path, progress.Callback());
    }();
    if (result.Ok())
        return true;
    // "Отмена" while the copy was made: the person stopped the change itself.
    if (result.Outcome() == BackupOutcome::Cancelled || !AskToGoOn(parent, path, result))
        return false;
    // Reached only after a failure other than cancel and a yes; a cancel returns false without
    // asking.
    Backups().GoOnWithoutBackup(path);
    return true;
}

bool TChangeBackups::BeforeReplacing(QWidget* parent, const QString& path)
{
    const TBackupResult result = [&] {
        TProgressWindow progress(parent, BackupsCaption(), BackingUpText());
        // Unlike BeforeChange, this calls BackUp on every call and calls no GoOnWithoutBackup
        // after a yes.
        return Backups().BackUp(path, {}, progress.Callback());
    }();
    return result.Ok() || (result.Outcome() != BackupOutcome::Cancelled && AskToGoOn(parent, path, result));
}

bool TChangeBackups::AskToGoOn(QWidget* parent, const QString& path, const TBackupResult& failed)
{
    // The question names the path and the failure's reason; the answer is returned as given.
    return m_ui.AskYesNo(parent, ConfirmCaption(), BackupFailedQuestion(path, failed.Reason()));
}

} // namespace kadrix
