// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program-wide paths, owned by the program entry and handed to every window. The other values
// the program keeps live with what uses them: the sort column in the table's model, the editor's
// mode in the editor, the export columns in the export dialog.
#include <QString>

namespace kadrix {

struct TProgramState {
    QString ProgramFolder;            // the settings file's folder, fixed at start-up; ends in a separator
    QString DataFolder;               // the default catalogue's folder, fixed at start-up; ends in a
                                      // separator; empty: the same as ProgramFolder
    QString IniPath;                  // derived from ProgramFolder at every reload
};

} // namespace kadrix
