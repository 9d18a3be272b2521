#pragma once
// Which file an export writes, the page or the CSV file, and the name it is written under.
#include <QString>

namespace kadrix {

// The file types the export dialog's save dialog offers, in its order.
enum class ExportFileType { Page, Csv };

struct TExportTarget {
    ExportFileType Type = ExportFileType::Page;
    QString FileName;   // the final name
};

// The extension typed decides: a name ending in ".htm" or ".html" writes the page, one ending in
// ".csv" the CSV file (any letter case), each under the name as typed. Only a name with neither
// takes the type chosen in the save dialog and that type's name rule (HtmlFileName, CsvFileName).
TExportTarget ExportTarget(const QString& typedName, ExportFileType chosenType);

} // namespace kadrix
