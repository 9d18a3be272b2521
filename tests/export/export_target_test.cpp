// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/export_target.h"

#include <gtest/gtest.h>

#include <string>

namespace kadrix {
namespace {

constexpr ExportFileType Page = ExportFileType::Page;
constexpr ExportFileType Csv = ExportFileType::Csv;
constexpr ExportFileType Xlsx = ExportFileType::Xlsx;

std::string TypeName(ExportFileType type)
{
    return type == Csv ? "CSV" : type == Xlsx ? "workbook" : "page";
}

TEST(ExportTarget, TheTypedExtensionDecidesAndOnlyANameWithoutOneTakesTheChosenType)
{
    const struct {
        QString Typed;
        ExportFileType Chosen;
        ExportFileType Written;
        QString FileName;
    } cases[] = {
        // A page's extension writes the page under the name as typed, whichever type is chosen.
        {"страница.htm", Csv, Page, "страница.htm"},
        {"страница.htm", Page, Page, "страница.htm"},
        {"list.html", Csv, Page, "list.html"},
        {"LIST.HTM", Csv, Page, "LIST.HTM"},
        {"list.HtMl", Csv, Page, "list.HtMl"},
        // ".csv" writes the CSV file under the name as typed, whichever type is chosen.
        {"x.csv", Page, Csv, "x.csv"},
        {"x.CSV", Page, Csv, "x.CSV"},
        {"список.Csv", Csv, Csv, "список.Csv"},
        // ".xlsx" writes the workbook under the name as typed, whichever type is chosen.
        {"x.xlsx", Page, Xlsx, "x.xlsx"},
        {"x.XLSX", Csv, Xlsx, "x.XLSX"},
        {"x.htm", Xlsx, Page, "x.htm"},
        {"x.csv", Xlsx, Csv, "x.csv"},
        // None: the chosen type and its name rule.
        {"list", Xlsx, Xlsx, "list.xlsx"},
        {"list.xls", Xlsx, Xlsx, "list.xls.xlsx"},
        {"list.xlsx.txt", Page, Page, "list.xlsx.txt.htm"},
        {"list", Page, Page, "list.htm"},
        {"list", Csv, Csv, "list.csv"},
        {"list.txt", Page, Page, "list.txt.htm"},
        {"list.txt", Csv, Csv, "list.txt.csv"},
        {"list.htm.txt", Csv, Csv, "list.htm.txt.csv"},
        {"list.csv.txt", Page, Page, "list.csv.txt.htm"},
        {"listhtm", Csv, Csv, "listhtm.csv"},
        {"listcsv", Page, Page, "listcsv.htm"},
        {"list.", Csv, Csv, "list..csv"},
        // An extension of a folder is not the file's.
        {"/tmp/out.htm/list", Csv, Csv, "/tmp/out.htm/list.csv"},
        {"/tmp/out.csv/list", Page, Page, "/tmp/out.csv/list.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString() + " (" + TypeName(c.Chosen) + " chosen)");
        const TExportTarget target = ExportTarget(c.Typed, c.Chosen);
        EXPECT_EQ(TypeName(target.Type), TypeName(c.Written));
        EXPECT_EQ(target.FileName.toStdString(), c.FileName.toStdString());
    }
}

} // namespace
} // namespace kadrix
