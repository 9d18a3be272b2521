#include "windows/find_window.h"

#include "store/film_filter.h"
#include "windows/catalogue_table_model.h"
#include "windows/form_style.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace kadrix {

namespace {

constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

constexpr int kClientWidth = 289;
constexpr int kClientHeight = 53;
// Where the window's client area first appears in the owner's: over the lower part of the
// table, clear of its header and first rows.
constexpr QPoint kPlaceInOwner(24, 196);

} // namespace

TFindWindow::TFindWindow(QWidget* owner, CatalogueTableModel& model)
    : QDialog(owner, kWindowFlags), m_model(model)
{
    setObjectName(QStringLiteral("FindWindow"));
    setWindowTitle(QStringLiteral("Поиск"));
    setFont(FormFont());
    setFixedSize(kClientWidth, kClientHeight);
    setModal(false);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Place(Edit1, 8, 8, 273, 21);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Place(Label1, 8, 35, 273, 13);

    connect(Edit1, &QLineEdit::textChanged, this, &TFindWindow::ApplyFilter);
    // The count follows every change of the shown rows: filtering, loading, sorting, deleting.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &TFindWindow::ShowCount);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, &TFindWindow::ShowCount);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &TFindWindow::ShowCount);
    ShowCount();
}

void TFindWindow::Open()
{
    if (!m_placed) {
        m_placed = true;
        setGeometry(QRect(parentWidget()->mapToGlobal(kPlaceInOwner), size()));
    }
    ApplyFilter();
    show();
    raise();
    activateWindow();
    Edit1->selectAll();
    Edit1->setFocus();
}

void TFindWindow::reject()
{
    m_model.SetFilter(TFilmFilter());
    QDialog::reject();
}

void TFindWindow::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+F inside the window selects the text, as it does when the window opens.
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        Edit1->selectAll();
        Edit1->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFindWindow::ApplyFilter()
{
    m_model.SetFilter(TFilmFilter(Edit1->text()));
}

void TFindWindow::ShowCount()
{
    Label1->setText(QStringLiteral("Найдено: %1 из %2").arg(m_model.rowCount()).arg(m_model.UnfilteredCount()));
}

} // namespace kadrix
