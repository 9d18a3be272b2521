// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's backups: a copy of the catalogue before the first change of a run, and the
// "Резервные копии" window over the catalogue shown.
#include "windows/main/Unit1.h"

#include "windows/backups/backups_window.h"
#include "windows/main/catalogue_table_model.h"

#include <QApplication>

#include <array>
#include <string_view>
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

void TForm1::ReloadKeepingSelectedFilm()
{
    const int selected = SelectedIndex();
    if (selected < 0) {
        FormCreate();
        return;
    }
    const TCatalogueRows& before = m_model->Rows();
    const int selectedRow = m_model->Order()[size_t(selected)];
    const std::int64_t position = before.Position(selectedRow);
    // Copies: the reload takes the rows' memory.
    const TFilmRow kept = before.Row(selectedRow);
    std::array<std::string_view, kColumnCount> film;
    for (int column = 0; column < kColumnCount; ++column)
        film[size_t(column)] = std::string_view(kept[size_t(column)].constData(), size_t(kept[size_t(column)].size()));
    FormCreate();

    // The same film: first where it was in the file, then anywhere; a film in its place that still
    // has its title or original title (changed in other fields since) is taken for it last.
    const TCatalogueRows& rows = m_model->Rows();
    const std::vector<int>& order = m_model->Order();
    const auto sameTexts = [&](int row) {
        for (int column = 0; column < kColumnCount; ++column) {
            if (rows.Text(row, column) != film[size_t(column)])
                return false;
        }
        return true;
    };
    int same = -1;
    int samePlace = -1;
    int sameTitle = -1;
    for (size_t place = 0; place < order.size() && samePlace < 0; ++place) {
        const int row = order[place];
        const bool there = rows.Position(row) == position;
        if (sameTexts(row)) {
            if (there)
                samePlace = int(place);
            else if (same < 0)
                same = int(place);
        } else if (there && !film[ColTitle].empty() && rows.Text(row, ColTitle) == film[ColTitle]) {
            sameTitle = int(place);
        } else if (there && film[ColTitle].empty() && rows.Text(row, ColOrigTitle) == film[ColOrigTitle]) {
            sameTitle = int(place);
        }
    }
    const int place = samePlace >= 0 ? samePlace : same >= 0 ? same : sameTitle;
    if (place >= 0)
        MakeCurrentRow(place);
}

void TForm1::ShowBackupsWindow()
{
    if (!m_backupsWindow) {
        m_backupsWindow = new TBackupsWindow(m_state, m_ui, ChangeBackups(), this);
        connect(m_backupsWindow, &TBackupsWindow::CatalogueReplaced, this,
                [this](const QString& before, const QDateTime& restored) {
                    // The changes of this run were made to the file now replaced: none can be taken
                    // back, but the restore itself can, to the generation of the state before it.
                    m_undo.Clear();
                    if (!before.isEmpty())
                        m_undo.RecordRestore(Edit1->text(), before, restored);
                    ReloadKeepingSelectedFilm();
                });
    }
    if (m_backupsWindow->Open(Edit1->text()))
        m_backupsWindow->exec();
}

} // namespace kadrix
