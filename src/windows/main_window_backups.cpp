// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's backups: a copy of the catalogue before the first change of a run, and the
// "Резервные копии" window over the catalogue shown.
#include "windows/Unit1.h"

#include "windows/backups_window.h"

#include <QApplication>
#include <QLineEdit>

namespace kadrix {

TChangeBackups& TForm1::ChangeBackups()
{
    if (!m_backups)
        m_backups = std::make_unique<TChangeBackups>(m_state, m_ui);
    return *m_backups;
}

bool TForm1::BackUpBeforeChange(const QString& path)
{
    // The question belongs to the window that asked for the change (the editor, when it is open).
    QWidget* modal = QApplication::activeModalWidget();
    return ChangeBackups().BeforeChange(modal ? modal : this, path);
}

void TForm1::ShowBackupsWindow()
{
    if (!m_backupsWindow) {
        m_backupsWindow = new TBackupsWindow(m_state, m_ui, ChangeBackups(), this);
        connect(m_backupsWindow, &TBackupsWindow::CatalogueReplaced, this, [this] {
            // The changes of this run were made to the file now replaced: none can be taken back.
            m_undo.Clear();
            FormCreate();
        });
    }
    m_backupsWindow->Open(Edit1->text());
    m_backupsWindow->exec();
}

} // namespace kadrix
