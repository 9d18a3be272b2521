#include "windows/Unit2.h"

#include <QCloseEvent>

// Placeholder: the record-editor helper replaces this file.
namespace kadrix {

class TSpinEdit {};

TForm2::TForm2(ProgramState& state, UiServices& ui, TForm1& mainWindow, QWidget* parent)
    : QDialog(parent), m_state(state), m_ui(ui), m_main(mainWindow) {}
TForm2::~TForm2() = default;
void TForm2::FillFromRow(const TFilmRow&) {}
TFilmRecord TForm2::FieldsToRecord() const { return {}; }
void TForm2::FormShow() {}
void TForm2::Button1Click() {}
void TForm2::Button2Click() {}
void TForm2::FormCloseQuery() {}
void TForm2::showEvent(QShowEvent* event) { QDialog::showEvent(event); }
void TForm2::closeEvent(QCloseEvent* event) { event->accept(); }
bool TForm2::eventFilter(QObject* watched, QEvent* event) { return QDialog::eventFilter(watched, event); }

} // namespace kadrix
