// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the catalogue table and every command.
#include "export/print_layout.h"
#include "store/record/film_record.h"
#include "store/history/undo_history.h"
#include "windows/catalogue_window.h"
#include "windows/backups/change_backups.h"
#include "windows/program_state.h"
#include "windows/ui_services.h"

#include <QCollator>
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
class TFindWindow;
class TCatalogueMenu;
class TMainCommands;
class TBackupsWindow;
class TImportWindow;
class TStatisticsWindow;
class TDuplicatesWindow;
class TReplaceWindow;
struct TReplacePlan;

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
    TShownRows ShownRows() const override;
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

    // Additions reached by keys. Ctrl+F: the quick filter's window.
    void ShowFindWindow();
    // Ctrl+Z (outside the path field): takes back the last delete or edit of this run.
    void UndoLastChange();
    // The quick filter's window; null until Ctrl+F first opens it.
    TFindWindow* FindWindow() const { return m_find; }
    // The table's context menu at a point of the screen, its items enabled for the selection.
    void ShowTableMenu(const QPoint& globalPos);
    TCatalogueMenu* TableMenu() const { return m_menu; }
    // Every command of the window with its key, as the context menu lists them.
    const TMainCommands& Commands() const { return *m_commands; }
    // The context menu's undo item text for the last change; empty when there is nothing to undo.
    QString UndoItemText() const;
    // The context menu's "Резервные копии…": the generations of the catalogue shown.
    void ShowBackupsWindow();
    // The backups window; null until it is first opened.
    TBackupsWindow* BackupsWindow() const { return m_backupsWindow; }
    // This run's backups of the catalogues it changes.
    TChangeBackups& ChangeBackups();
    // The context menu's "Импорт…" and Ctrl+I: a list chosen, shown in "Импорт", its films added.
    void ImportClick();
    // The import window; null until it is first opened.
    TImportWindow* ImportWindow() const { return m_importWindow; }
    // "Печать…" and Ctrl+P: the films shown, in the columns chosen for export, in a print preview
    // that prints them.
    void PrintClick();
    // "Сохранить в PDF…": the same pages as a PDF file.
    void SavePdfClick();
    // The context menu's "Статистика…" and F9: figures about the films the table shows.
    void ShowStatisticsWindow();
    // The statistics window; null until it is first opened.
    TStatisticsWindow* StatisticsWindow() const { return m_statisticsWindow; }
    // The context menu's "Возможные дубликаты…": the shown films probably entered twice.
    void ShowDuplicatesWindow();
    // The likely duplicates window; null until it is first opened.
    TDuplicatesWindow* DuplicatesWindow() const { return m_duplicatesWindow; }
    // "Заменить…" (Ctrl+H): a text replaced in the films shown, after a preview of every change.
    void ShowReplaceWindow();
    TReplaceWindow* ReplaceWindow() const { return m_replaceWindow; }
    // Puts a text in the search, as typing it there would, and gives the keyboard to the first film
    // found.
    void ShowFilmsOfSearch(const QString& text);
    // Selects the film of a record in the table and scrolls to it, clearing a search that hides it
    // first; false when the table does not hold it.
    bool ShowRecordInTable(std::int64_t recordIndex);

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
    TFileDialogState ImportDialog;
    TFileDialogState PdfDialog;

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
    // Makes a shown row the current and selected one and scrolls it into view, so the next arrow
    // key moves on from it.
    void MakeCurrentRow(int displayRow);
    // The find window's Enter, Down or Tab: the keyboard goes to the first film found.
    void GoToFoundFilms();
    // The find window closed: the selected film stays current and in view in the full table.
    void KeepPlaceAfterFind();
    // The commands, connected to their handlers, their window-wide keys to this window.
    void ConnectCommands();
    void ConnectTableMenu();
    // The quick filter's window, made when first asked for.
    TFindWindow& FindWindowMade();
    // The display index of the shown row loaded from a record, or -1.
    int ShownPlaceOfRecord(std::int64_t recordIndex) const;
    // Scrolls the table so a row lies clear of a window over part of it (`cover`, on the screen),
    // as far as the table can scroll; left as it is when it cannot.
    void ScrollRowClearOf(int displayRow, const QRect& cover);
    // The duplicates window's "Удалить": the film is selected in the table and deleted as Del does.
    void DeleteDuplicate(std::int64_t recordIndex);
    // Finds the likely duplicates again after the table's films changed, while their window shows.
    void RefreshDuplicates();
    // The table's selection is highlighted only while this window is active, except while the
    // duplicates window is open: a film chosen there is then seen in the table.
    void ShowSelectionWhileInactive(bool shown);
    // The same while the table's own menu is open: the film its commands act on stays marked,
    // as it does where a menu leaves the window active. The highlight follows both reasons.
    void ShowSelectionAsNeeded();
    // Appends the films of an import to the catalogue shown (after its backup), with a progress
    // window that can cancel it, as one undo step; then reloads with the first of them selected.
    void AppendImportedFilms(const TPackedFilms& films);
    // Writes the films of a replace planned over the table's rows in place, as one step.
    void WriteReplacedFilms(const TReplacePlan& plan, bool cut);
    // What a printout shows: the export dialog's stored columns, the catalogue's name and today.
    TExportPage PrintedPage() const;
    TPrintHeading PrintedHeading() const;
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
    TFindWindow* m_find = nullptr;
    std::unique_ptr<TMainCommands> m_commands;
    TCatalogueMenu* m_menu = nullptr;
    TUndoHistory m_undo;
    std::unique_ptr<TChangeBackups> m_backups;
    TBackupsWindow* m_backupsWindow = nullptr;
    TImportWindow* m_importWindow = nullptr;
    TStatisticsWindow* m_statisticsWindow = nullptr;
    TDuplicatesWindow* m_duplicatesWindow = nullptr;
    TReplaceWindow* m_replaceWindow = nullptr;
    bool m_selectionShownForDuplicates = false;
    bool m_tableMenuOpen = false;
};

} // namespace kadrix
