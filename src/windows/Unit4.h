#pragma once
// The export dialog: which columns the HTML page holds, in which order, and writing the page.
#include "windows/program_state.h"
#include "windows/ui_services.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace kadrix {

class TForm1;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    TForm4(ProgramState& state, UiServices& ui, TForm1& mainWindow, QWidget* parent = nullptr);
    ~TForm4() override;

    // Handlers.
    void FormShow();
    // Writes the selection (throws SettingsWriteError).
    void FormCloseQuery();
    void Button1Click();   // "<"
    void Button2Click();   // ">"
    void Button3Click();   // "Сохранить"
    void Button4Click();   // "Закрыть"
    void UpdateItms();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    FileDialogState SaveDialog1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProgramState& m_state;
    UiServices& m_ui;
    TForm1& m_main;
};

} // namespace kadrix
