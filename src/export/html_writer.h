// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HTML page of the catalogue: the chosen columns of every row, in the order shown.
#include "export/export_page.h"
#include "store/rows/catalogue_rows.h"
#include "store/file/write_result.h"
#include "store/progress.h"

#include <QIODevice>
#include <QString>
#include <vector>

namespace kadrix {

// The name the page is written under: the chosen name, plus ".htm" unless its extension,
// lower-cased, is ".htm" or ".html".
QString HtmlFileName(const QString& chosenName);

// Writes the page for the rows `order` lists (indices into rows, in display order). The page
// replaces an earlier one only when written whole. The result's path is the final name (after
// HtmlFileName). `progress` hears the films written; when it says stop, nothing is written and an
// earlier page stays as it was (Cancelled).
TWriteResult WriteHtmlList(const QString& chosenName, const TExportPage& page, const TCatalogueRows& rows,
                           const std::vector<int>& order, const TProgress& progress = {});
// The same page written to an open device; true when the device took every byte.
bool WriteHtmlList(QIODevice& device, const TExportPage& page, const TCatalogueRows& rows,
                   const std::vector<int>& order);

} // namespace kadrix
