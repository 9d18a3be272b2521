// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The export dialog: which columns the HTML page holds, in which order, and writing the page.
#include "export/export_target.h"
#include "windows/controls/form_controls.h"
#include "windows/program_state.h"
#include "windows/controls/reorder_list.h"
#include "windows/ui_services.h"

#include <QPoint>
#include <QPointer>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kadrix {

class TCatalogueWindow;

class TForm4 : public TFormDialog {
    Q_OBJECT
public:
    // `catalogue` is the main window, whose shown rows the page holds.
    TForm4(TProgramState& state, TUiServices& ui, TCatalogueWindow& catalogue, QWidget* parent = nullptr);
    ~TForm4() override;

    // Handlers.
    void FormShow();
    // Writes the selection (throws SettingsWriteError).
    void FormCloseQuery();
    void Button1Click();   // "<"
    void Button2Click();   // ">"
    void Button3Click();   // "Сохранить"
    void Button4Click();   // "Закрыть"
    void ListBox1KeyDown(int key);
    void ListBox2KeyDown(int key);
    // Ctrl+Up (-1) and Ctrl+Down (+1): the selected output entry one place up or down.
    void MoveOutputEntry(int step);
    // Whether a drag from `source` may be dropped on `target` (the list under the pointer).
    bool ListBox2DragOver(QListWidget* target, QListWidget* source) const;
    // Moves the list's selected entry to the entry under `point` (viewport coordinates).
    void ListBox1DragDrop(QListWidget* list, const QPoint& point);
    void UpdateItms();

    // The display columns chosen for export, in export order; held only while the dialog is open.
    const std::vector<int>& ExportColumns() const { return m_exportColumns; }

    // The file type the save dialog offers when it is next shown.
    void ChooseFileType(ExportFileType type);

    void setVisible(bool visible) override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    TListBox* ListBox1 = nullptr;
    TListBox* ListBox2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    TFileDialogState SaveDialog1;

public slots:
    // Every way of closing ends here, so the closing sequence runs once.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void MoveSelectedEntry(QListWidget* from, QListWidget* to);

    TProgramState& m_state;
    TUiServices& m_ui;
    TCatalogueWindow& m_catalogue;
    std::vector<int> m_exportColumns;

    bool m_placed = false;            // centred once; afterwards shown where it was last
    QPointer<QWidget> m_lastFocus;    // the control that had the focus when the dialog closed
};

} // namespace kadrix
