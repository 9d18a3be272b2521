// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The record editor: adds a new film or changes the selected one.
#include "store/record/film_record.h"
#include "windows/controls/choice_box.h"
#include "windows/controls/form_controls.h"
#include "windows/program_state.h"
#include "windows/ui_services.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kadrix {

class TCatalogueWindow;
class TSpinEdit;

class TForm2 : public TFormDialog {
    Q_OBJECT
public:
    // `catalogue` is the main window, whose catalogue the editor writes to and reloads.
    TForm2(TProgramState& state, TUiServices& ui, TCatalogueWindow& catalogue, QWidget* parent = nullptr);
    ~TForm2() override;

    // Readies the editor for a new film: caption and the two titles and comment emptied.
    void PrepareAdd();
    // Readies the editor for changing a film: caption and the row's texts in the fields.
    void PrepareEdit(const TFilmRow& row);
    // Copies a row's texts into the fields.
    void FillFromRow(const TFilmRow& row);
    // The record the fields describe now (texts cut to capacity by the codec).
    TFilmRecord FieldsToRecord() const;

    // Handlers.
    void FormShow();
    void Button1Click();
    void Button2Click();
    // Writes the presets and the five choice lists (throws SettingsWriteError).
    void FormCloseQuery();
    // A key pressed in an edit or drop-down: Enter or Return runs OK, whatever the modifiers.
    void Edit1KeyDown(int key);

    // Every close (OK, "Отмена", the close box) runs FormCloseQuery once and hides the dialog.
    void reject() override;

    // What the editor was opened for: the main window's "Добавить" (Button1) or "Изменить"
    // (Button2).
    enum class EditMode { Add, Edit };
    EditMode Mode() const { return m_mode; }
    // Sets the mode without touching the fields, as PrepareAdd and PrepareEdit do with them.
    void SetMode(EditMode mode) { m_mode = mode; }

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QLineEdit* Edit10 = nullptr;
    QLineEdit* Edit11 = nullptr;
    TComboBox* ComboBox1 = nullptr;
    TComboBox* ComboBox2 = nullptr;
    TComboBox* ComboBox3 = nullptr;
    TComboBox* ComboBox4 = nullptr;
    TComboBox* ComboBox5 = nullptr;
    TSpinEdit* SpinEdit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    QLineEdit* AddEdit(const char* name, int left, int top, int width, int capacity);
    TComboBox* AddChoiceField(const char* name, int left, int top, int width, int capacity);
    // The field shown for a display column (nullptr for the number of media).
    QLineEdit* FieldOfColumn(int column) const;

    TProgramState& m_state;
    TUiServices& m_ui;
    TCatalogueWindow& m_catalogue;
    EditMode m_mode = EditMode::Add;
};

} // namespace kadrix
