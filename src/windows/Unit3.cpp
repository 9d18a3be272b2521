#include "windows/Unit3.h"

// Placeholder: the main-window helper replaces this file.
namespace kadrix {

const QString kHomePageUrl = QStringLiteral("https://kadrix.example.org/");
const QString kAuthorEmail = QStringLiteral("author@kadrix.example.org");

TForm3::TForm3(UiServices& ui, QWidget* parent) : QDialog(parent), m_ui(ui) {}
void TForm3::Label3Click() {}
void TForm3::Label4Click() {}
void TForm3::Button1Click() {}

} // namespace kadrix
