// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/catalogue_menu.h"

#include "windows/controls/form_style.h"
#include "windows/main/main_commands.h"

#include <QAction>

namespace kadrix {

TCatalogueMenu::TCatalogueMenu(const TMainCommands& commands, QWidget* parent)
    : QMenu(parent), m_commands(commands), m_undoCaption(commands.Undo->text())
{
    setObjectName(QStringLiteral("TableMenu"));
    setFont(FormFont());
    for (QAction* command : commands.InMenuOrder()) {
        if (command)
            addAction(command);
        else
            addSeparator();
    }
    // Connected before anything the window connects, so a command chosen finds its action enabled
    // again and the window's keys find every command enabled once the menu has gone.
    connect(this, &QMenu::aboutToHide, this, [this] { Update(true, m_undoCaption); });
}

void TCatalogueMenu::Update(bool hasSelection, const QString& undoText)
{
    m_commands.EditFilm->setEnabled(hasSelection);
    m_commands.DeleteFilm->setEnabled(hasSelection);
    m_commands.Undo->setText(undoText.isEmpty() ? m_undoCaption : undoText);
    m_commands.Undo->setEnabled(!undoText.isEmpty());
}

} // namespace kadrix
