#pragma once
// The record editor: adds a new film or changes the selected one.
#include "store/film_record.h"
#include "windows/program_state.h"
#include "windows/ui_services.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kadrix {

class TForm1;
class TSpinEdit;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(ProgramState& state, UiServices& ui, TForm1& mainWindow, QWidget* parent = nullptr);
    ~TForm2() override;

    // Copies a row's texts into the fields for an edit.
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
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QComboBox* ComboBox4 = nullptr;
    QComboBox* ComboBox5 = nullptr;
    TSpinEdit* SpinEdit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QLineEdit* AddEdit(const char* name, int left, int top, int width, int capacity);
    QComboBox* AddChoiceField(const char* name, int left, int top, int width, int capacity);
    // The field shown for a display column (nullptr for the number of media).
    QLineEdit* FieldOfColumn(int column) const;
    // Whether `watched` is the list a drop-down shows when opened.
    bool IsOpenChoiceList(const QObject* watched) const;

    ProgramState& m_state;
    UiServices& m_ui;
    TForm1& m_main;
    bool m_listTakingEnter = false;   // an open list is handling Enter before OK runs
};

} // namespace kadrix
