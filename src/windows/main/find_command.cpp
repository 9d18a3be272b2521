// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/find_command.h"

#include "store/reports/film_filter.h"
#include "windows/handler_guard.h"
#include "windows/main/Unit1.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/main/find_window.h"

#include <QAction>
#include <QSignalBlocker>

namespace kadrix {

TFindCommand::TFindCommand(TForm1& main, TCatalogueTableModel& model, TUiServices& ui, QAction* action)
    : m_main(main), m_model(model), m_ui(ui)
{
    // Every trigger goes to Show, which makes the window the first time it is needed.
    ConnectHandler(action, &QAction::triggered, &m_main, m_ui, [this] { Show(); });
}

TFindCommand::~TFindCommand()
{
    // The window exists only after WindowMade has run at least once; until then m_window is null,
    // and deleting null does nothing.
    delete m_window;
}

TFindWindow& TFindCommand::WindowMade()
{
    if (!m_window) {
        // The window counts films from the model's shown films, so its count follows every change
        // in the table.
        m_window = new TFindWindow(&m_main, m_model.ShownFilms());
        QObject::connect(m_window, &TFindWindow::SearchChanged, &m_main,
                         [this](const QString& text) { m_model.SetFilter(TFilmFilter(text)); });
        ConnectHandler(m_window, &TFindWindow::GoToFilms, &m_main, m_ui, [this] { GoToFoundFilms(); });
        ConnectHandler(m_window, &QDialog::finished, &m_main, m_ui, [this] { KeepPlaceAfterFind(); });
    }
    return *m_window;
}

void TFindCommand::Show()
{
    WindowMade().Open();
}

void TFindCommand::ShowFilmsOf(const QString& text)
{
    TFindWindow& window = WindowMade();
    window.SetText(text);
    window.ShowLeavingFocus();
    // With the window shown and the keyboard not taken, the table gets focus and row 0 becomes
    // current, which is the first film found.
    GoToFoundFilms();
}

QString TFindCommand::SearchText() const
{
    // The field's text can outlive the filter, so it is reported only while the model is filtered.
    return m_model.IsFiltered() && m_window ? m_window->Text() : QString();
}

bool TFindCommand::EndShownSearch()
{
    if (!m_window || !m_window->isVisible())
        return false;
    m_window->reject();
    return true;
}

bool TFindCommand::EndSearchQuietly()
{
    if (!m_model.IsFiltered() || !m_window)
        return false;
    // The search goes as Escape there would take it, but the keyboard stays where it is.
    m_model.SetFilter(TFilmFilter());
    // Blocking stops reject's SearchChanged and the dialog's finished from reaching their
    // handlers. The filter is therefore cleared by hand above, and KeepPlaceAfterFind does not
    // move focus to the table.
    const QSignalBlocker quiet(m_window);
    m_window->reject();
    return true;
}

void TFindCommand::GoToFoundFilms()
{
    m_main.FocusTable();
    m_main.MakeCurrentRow(0);
}

void TFindCommand::KeepPlaceAfterFind()
{
    // A negative index means nothing is selected; then the table only takes the keyboard.
    const int selected = m_main.SelectedIndex();
    if (selected >= 0)
        m_main.MakeCurrentRow(selected);
    m_main.FocusTable();
}

} // namespace kadrix
