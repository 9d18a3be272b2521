#include "windows/Unit4.h"

#include <QCloseEvent>

// Placeholder: the export-dialog helper replaces this file.
namespace kadrix {

TForm4::TForm4(ProgramState& state, UiServices& ui, TForm1& mainWindow, QWidget* parent)
    : QDialog(parent), m_state(state), m_ui(ui), m_main(mainWindow) {}
TForm4::~TForm4() = default;
void TForm4::FormShow() {}
void TForm4::FormCloseQuery() {}
void TForm4::Button1Click() {}
void TForm4::Button2Click() {}
void TForm4::Button3Click() {}
void TForm4::Button4Click() {}
void TForm4::UpdateItms() {}
void TForm4::showEvent(QShowEvent* event) { QDialog::showEvent(event); }
void TForm4::closeEvent(QCloseEvent* event) { event->accept(); }
bool TForm4::eventFilter(QObject* watched, QEvent* event) { return QDialog::eventFilter(watched, event); }

} // namespace kadrix
