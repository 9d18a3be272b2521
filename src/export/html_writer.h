#pragma once
// The HTML page of the catalogue: the chosen columns of every row, in the order shown.
#include "store/catalogue_rows.h"
#include "store/write_result.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <vector>

namespace kadrix {

// The name the page is written under: the chosen name, plus ".htm" unless its extension,
// lower-cased, is ".htm" or ".html".
QString HtmlFileName(const QString& chosenName);

struct THtmlPage {
    QList<QByteArray> HeaderCaptions;   // the output list's entries, in list order
    std::vector<int> ExportColumns;     // display columns, in export order
    bool Colouring = false;
};

// Writes the page for the rows `order` lists (indices into rows, in display order). The page
// replaces an earlier one only when written whole. The result's path is the final name (after
// HtmlFileName).
TWriteResult WriteHtmlList(const QString& chosenName, const THtmlPage& page, const TCatalogueRows& rows,
                           const std::vector<int>& order);
// The same page written to an open device; true when the device took every byte.
bool WriteHtmlList(QIODevice& device, const THtmlPage& page, const TCatalogueRows& rows,
                   const std::vector<int>& order);

} // namespace kadrix
