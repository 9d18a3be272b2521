// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four program-wide values, owned by the program entry and handed to every window.
#include <QString>
#include <vector>

namespace kadrix {

inline const QString kEditModeAdd = QStringLiteral("Button1");
inline const QString kEditModeEdit = QStringLiteral("Button2");

struct ProgramState {
    QString ProgramFolder;            // the settings file's folder, fixed at start-up; ends in a separator
    QString DataFolder;               // the default catalogue's folder, fixed at start-up; ends in a
                                      // separator; empty: the same as ProgramFolder
    QString IniPath;                  // derived from ProgramFolder at every reload
    int SortColumn = 0;               // the display column last sorted by
    QString EditMode;                 // the main-window button that opened the editor
    std::vector<int> ExportColumns;   // display columns chosen for export, in export order
};

} // namespace kadrix
