#pragma once
// The quick filter's window "Поиск": one text field whose words the main table's rows must all
// hold, and the count of the films found. Owned by the main window and not modal; hiding it
// (Escape, its close button) shows every film again.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace kadrix {

class CatalogueTableModel;

class TFindWindow : public QDialog {
    Q_OBJECT
public:
    // `owner` is the main window, `model` its table's model, which the filter acts on.
    TFindWindow(QWidget* owner, CatalogueTableModel& model);

    // Shows the window (placed over the owner's lower part the first time), filters by the text
    // it holds, selects that text and takes the keyboard focus.
    void Open();

    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;

public slots:
    // Escape and the close button: the filter goes and every film shows again.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyFilter();
    void ShowCount();

    CatalogueTableModel& m_model;
    bool m_placed = false;
};

} // namespace kadrix
