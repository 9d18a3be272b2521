// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a workbook, read as .xlsx, as .ods and (from a file, as FreeXL reads) as
// .xls: each reading either opens or says why not, names a sheet for each it has, and reads every
// sheet as rows no wider or longer than a spreadsheet's, or says why not; a number format of any
// text shows a number without failing.
#include "fuzz_support.h"

#include "import/sheet_reader.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kadrix;
using kadrix::fuzz::Check;

namespace {

void CheckWorkbook(const TWorkbook::Opened& opened)
{
    Check(opened.Ok != !opened.Reason.isEmpty() || opened.Cancelled, "a workbook opens or says why not");
    if (!opened.Ok)
        return;
    const QStringList names = opened.Book->SheetNames();
    Check(!names.isEmpty(), "an opened workbook has a sheet");
    Check(opened.Book->FirstSheetWithData() >= -1 && opened.Book->FirstSheetWithData() < names.size(),
          "the first sheet with data is one of its sheets");
    for (int sheet = 0; sheet < names.size() && sheet < 8; ++sheet) {
        const TSheetReading reading = opened.Book->ReadSheet(sheet);
        Check(reading.Ok != !reading.Reason.isEmpty(), "a sheet reads or says why not");
        if (!reading.Ok)
            continue;
        Check(reading.Rows->RowCount() <= TWorkbook::kMostRows, "no more rows than a spreadsheet has");
        Check(reading.Rows->MostCells() <= TWorkbook::kMostColumns, "no more columns than a spreadsheet has");
        Check(reading.Rows->RowCount() == 0 || reading.Rows->CellCount(reading.Rows->RowCount() - 1) > 0,
              "the last row shows something");
        Check(sheet != opened.Book->FirstSheetWithData() || !reading.Rows->IsEmpty(),
              "the first sheet with data has rows");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    CheckWorkbook(TWorkbook::Open(QString(), bytes, nullptr, WorkbookFormat::Xlsx));
    CheckWorkbook(TWorkbook::Open(QString(), bytes, nullptr, WorkbookFormat::Ods));
    if (bytes.startsWith("\xD0\xCF\x11\xE0")) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("book.xls"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) {
            file.close();
            CheckWorkbook(TWorkbook::Open(path, bytes, nullptr, WorkbookFormat::Xls));
        }
    }
    // The bytes as a number format: any text shows any number, in a text of bounded length.
    const QString format = QString::fromUtf8(bytes.left(64));
    for (const double value : {0.0, -1.5, 36233.0625, 1e300, -1e-300})
        Check(ShownNumber(value, format).size() < 4096, "a number format shows a number briefly");
    return 0;
}
