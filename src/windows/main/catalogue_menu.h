// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main table's context menu (right-click, the Menu key, Shift+F10): every command of the main
// window with its key beside it, so a person finds them all without reading about them. The
// windows have fixed sizes and no room for a menu bar.
#include <QMenu>

namespace kadrix {

class TMainCommands;

class TCatalogueMenu : public QMenu {
    Q_OBJECT
public:
    // Lists the window's commands; the key beside each is its action's.
    TCatalogueMenu(const TMainCommands& commands, QWidget* parent);

    // Enables the commands that act on the selected film only when there is one, and names what
    // undo would take back: `undoText` is the item's whole text, or empty when there is nothing
    // to take back (the item then reads "Отменить" and is disabled). The items are disabled only
    // while the menu shows: outside it the commands' keys make their own checks (Ctrl+Z with
    // nothing to take back beeps).
    void Update(bool hasSelection, const QString& undoText);

private:
    const TMainCommands& m_commands;
    QString m_undoCaption;
};

} // namespace kadrix
