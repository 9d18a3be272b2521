// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an export writes, whatever its format (page, CSV): the chosen columns in export order, each
// under its caption. The rows come beside it, as the table shows them.
#include <QByteArray>
#include <QList>
#include <vector>

namespace kadrix {

struct TExportPage {
    QList<QByteArray> HeaderCaptions;   // the output list's entries, in list order
    std::vector<int> ExportColumns;     // display columns, in export order
    bool Colouring = false;             // neighbouring columns in different colours, where a format has colours
};

} // namespace kadrix
