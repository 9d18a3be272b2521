// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The backups of one run, as the windows use them: a copy of each catalogue before its first
// change, the question when no copy can be made, and the progress window while a file is copied.
#include "store/history/catalogue_backups.h"
#include "windows/program_state.h"
#include "windows/ui_services.h"

#include <memory>

class QWidget;

namespace kadrix {

// Where backups live: "backups" in the data folder (the user's, when installed), which is the
// program's folder when portable.
QString BackupFolderFor(const TProgramState& state);

class TChangeBackups {
public:
    // The folder is taken from `state` when first needed (its folders are fixed at start-up).
    TChangeBackups(const TProgramState& state, TUiServices& ui);
    ~TChangeBackups();

    // Before a change to the catalogue at `path`: true when the change may go ahead (backed up
    // now or earlier in this run, nothing to back up, or the person chose to go on without a copy).
    // A copy that takes long shows its progress; "Отмена" there cancels the change.
    bool BeforeChange(QWidget* parent, const QString& path);
    // Before a file is replaced whole (a conversion's output, a restore): a copy of it as it is
    // now, asked about in the same way when it cannot be made, and cancelled in the same way.
    bool BeforeReplacing(QWidget* parent, const QString& path);
    // The same question for a backup that failed: true when the person chose to go on.
    bool AskToGoOn(QWidget* parent, const QString& path, const TBackupResult& failed);

    TCatalogueBackups& Backups();

private:
    const TProgramState& m_state;
    TUiServices& m_ui;
    std::unique_ptr<TCatalogueBackups> m_backups;
};

} // namespace kadrix
