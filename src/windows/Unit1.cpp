/*
 * Main window whose constructor keeps the shared state and UI services and creates its table model
 * as a child. SetDialogs stores the three dialogs. Every query gives an empty answer (no
 * selection, index -1, empty row, captions and path), every handler does nothing, and a close is
 * always accepted.
 */
#include "windows/Unit1.h"

#include "windows/catalogue_table_model.h"

#include <QCloseEvent>

// Placeholder: the main-window helper replaces this file.
namespace kadrix {

TForm1::TForm1(ProgramState& state, UiServices& ui, QWidget* parent)
    : QWidget(parent), m_state(state), m_ui(ui), m_model(new CatalogueTableModel(this)) {}
TForm1::~TForm1() = default;
void TForm1::SetDialogs(TForm2* editor, TForm3* about, TForm4* exporter) { m_editor = editor; m_about = about; m_exporter = exporter; }
void TForm1::FormCreate() {}
void TForm1::FormCloseQuery() {}
bool TForm1::HasSelection() const { return false; }
int TForm1::SelectedIndex() const { return -1; }
TFilmRow TForm1::SelectedRow() const { return {}; }
QList<QByteArray> TForm1::HeaderCaptions() const { return {}; }
QString TForm1::CataloguePath() const { return {}; }
void TForm1::Button1Click() {}
void TForm1::Button2Click() {}
void TForm1::Button3Click() {}
void TForm1::Button4Click() {}
void TForm1::Button5Click() {}
void TForm1::Button6Click() {}
void TForm1::Button7Click() {}
void TForm1::ListView1ColumnClick(int) {}
void TForm1::ListView1KeyDown(int) {}
// Accepting lets every close through with nothing asked.
void TForm1::closeEvent(QCloseEvent* event) { event->accept(); }
bool TForm1::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

} // namespace kadrix
