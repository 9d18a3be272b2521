// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the catalogue table and every command.
#include "store/record/film_record.h"
#include "store/history/undo_history.h"
#include "windows/catalogue_window.h"
#include "windows/backups/change_backups.h"
#include "windows/program_state.h"
#include "windows/ui_services.h"

#include <QCollator>
#include <QDateTime>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace kadrix {

class TCatalogueTableModel;
class TForm2;
class TForm3;
class TForm4;
class TCatalogueMenu;
class TMainCommands;
class TFindCommand;
class TStatisticsCommand;
class TDuplicatesCommand;
class TPrintCommand;
class TImportCommand;
class TBackupsCommand;
class TReplaceCommand;

class TForm1 : public QWidget, public TCatalogueWindow {
    Q_OBJECT
public:
    TForm1(TProgramState& state, TUiServices& ui, QWidget* parent = nullptr);
    ~TForm1() override;

    // The other windows, created after this one.
    void SetDialogs(TForm2* editor, TForm3* about, TForm4* exporter);

    // The reload: settings, then the catalogue file, then the sort.
    void FormCreate();
    // Writes the confirmation flag and the column widths (throws SettingsWriteError).
    void FormCloseQuery();
    // Orders the shown rows ascending by a display column (the model keeps it).
    void SortCatalogue(int column);

    bool HasSelection() const;
    int SelectedIndex() const;          // display index, -1 for none
    TFilmRow SelectedRow() const override;
    TCatalogueTableModel& Model() { return *m_model; }
    const TCatalogueTableModel& Model() const { return *m_model; }
    // The table's header captions, in column order (Windows-1251).
    QList<QByteArray> HeaderCaptions() const;

    // What the dialogs use.
    QString CataloguePath() const override;
    const TShownFilms& ShownFilms() const override;
    void RecordChange(const QString& path, const TRecordChange& change) override;
    void Reload() override { FormCreate(); }
    bool BackUpBeforeChange(const QString& path) override;

    // Handlers.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    // What "Обзор" does with the name chosen: shows it, stores it as the catalogue path and
    // reloads; the open dialog offers it next time. Also the program's FILE argument.
    void OpenCatalogue(const QString& path);
    void Button7Click();
    void ListView1ColumnClick(int column);

    // Additions reached by keys and the context menu; each added window's command is beside it.
    // Ctrl+Z (outside the path field): takes back the last delete or edit of this run.
    void UndoLastChange();
    // The table's context menu at a point of the screen, its items enabled for the selection.
    void ShowTableMenu(const QPoint& globalPos);
    TCatalogueMenu* TableMenu() const { return m_menu; }
    // Every command of the window with its key, as the context menu lists them.
    const TMainCommands& Commands() const { return *m_commands; }
    // The context menu's undo item text for the last change; empty when there is nothing to undo.
    QString UndoItemText() const;
    // This run's backups of the catalogues it changes.
    TChangeBackups& ChangeBackups();
    // The added windows' commands.
    TFindCommand& FindCommand() { return *m_findCommand; }
    TStatisticsCommand& StatisticsCommand() { return *m_statisticsCommand; }
    TDuplicatesCommand& DuplicatesCommand() { return *m_duplicatesCommand; }
    TPrintCommand& PrintCommand() { return *m_printCommand; }
    TImportCommand& ImportCommand() { return *m_importCommand; }
    TBackupsCommand& BackupsCommand() { return *m_backupsCommand; }
    TReplaceCommand& ReplaceCommand() { return *m_replaceCommand; }

    // What the added windows' commands do in the table.
    // Activates the window and gives the table the keyboard.
    void FocusTable();
    // Makes a shown row the current and selected one and scrolls it into view, so the next arrow
    // key moves on from it.
    void MakeCurrentRow(int displayRow);
    // The display index of the shown row loaded from a record, or -1.
    int ShownPlaceOfRecord(std::int64_t recordIndex) const;
    // Scrolls the table so a row lies clear of a window over part of it (`cover`, on the screen),
    // as far as the table can scroll; left as it is when it cannot.
    void ScrollRowClearOf(int displayRow, const QRect& cover);
    // The table's selection is highlighted only while this window is active, except while a window
    // that selects films in it (the duplicates) says so: a film chosen there is then seen here.
    void ShowSelectionWhileInactive(bool shown);
    // Films were appended to the catalogue at `path`: one step that Ctrl+Z takes back.
    void RecordImport(const QString& path, const TAppendedFilms& films);
    // Records of the catalogue at `path` were written over in place: one step that Ctrl+Z takes
    // back.
    void RecordRewrite(const QString& path, const TRewrittenRecords& records);
    // Reloads with the film of a record selected, where the table holds it.
    void ReloadSelectingRecord(std::int64_t recordIndex);
    // The generation made at `restored` was written over the catalogue: the changes of this run
    // are forgotten, the restore (to `before`, when there is one) can be taken back, and the
    // catalogue reloads with the film selected before selected again.
    void CatalogueRestored(const QString& before, const QDateTime& restored);

    QTreeView* ListView1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    TFileDialogState OpenDialog1;
    TFileDialogState SaveDialog1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void SelectShownRow(int displayRow);
    void ListView1KeyDown(int key);
    void RestoreMinimisedDialog();
    // Makes the shown row loaded from this record of the file the current and selected one, and
    // shows it.
    void SelectShownRecord(std::int64_t recordIndex);
    // Reloads the catalogue (after it was replaced whole) with the film selected before selected
    // again where the file still holds it.
    void ReloadKeepingSelectedFilm();
    // The commands, connected to their handlers, their window-wide keys to this window.
    void ConnectCommands();
    void ConnectTableMenu();
    // The table's selection highlighted while this window is inactive, while the table's own menu
    // is open too: the film its commands act on stays marked, as it does where a menu leaves the
    // window active. The highlight follows both reasons.
    void ShowSelectionAsNeeded();
    // Where the keyboard opens the table's menu: below the selected row, or at the table's corner.
    QPoint TableMenuPlaceForKeys() const;

    TProgramState& m_state;
    TUiServices& m_ui;
    TCatalogueTableModel* m_model = nullptr;
    TForm2* m_editor = nullptr;
    TForm3* m_about = nullptr;
    TForm4* m_exporter = nullptr;
    QCollator m_collator;
    bool m_shownBefore = false;
    bool m_toldSettingsUnreadable = false;   // an unreadable settings file is said once a run
    std::unique_ptr<TMainCommands> m_commands;
    TCatalogueMenu* m_menu = nullptr;
    TUndoHistory m_undo;
    std::unique_ptr<TChangeBackups> m_backups;
    std::unique_ptr<TFindCommand> m_findCommand;
    std::unique_ptr<TStatisticsCommand> m_statisticsCommand;
    std::unique_ptr<TDuplicatesCommand> m_duplicatesCommand;
    std::unique_ptr<TPrintCommand> m_printCommand;
    std::unique_ptr<TImportCommand> m_importCommand;
    std::unique_ptr<TBackupsCommand> m_backupsCommand;
    std::unique_ptr<TReplaceCommand> m_replaceCommand;
    bool m_selectionShownForDuplicates = false;
    bool m_tableMenuOpen = false;
};

} // namespace kadrix
