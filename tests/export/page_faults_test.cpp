// SPDX-License-Identifier: GPL-3.0-or-later
// An HTML page named where nothing can be written: a named pipe (which would wait for a reader), a
// device (which keeps nothing), a symbolic-link loop, a path of 4000 bytes, or a disk with no room
// left. Each is reported as not written, at once.
#include "export/html_writer.h"

#include "store/rows/catalogue_rows.h"
#include "support/film_builders.h"
#include "support/unusual_files.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/child_process.h"
#include "support/small_file_system.h"
#include <sys/stat.h>
#endif

#include <QFile>
#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::Film;
using test::TempFolder;

#ifndef _WIN32
// A page of every column of `films` films, big enough to need more than one page of disk.
TWriteResult WritePage(const QString& name, int films)
{
    TCatalogueRows rows;
    std::vector<int> order;
    for (int i = 0; i < films; ++i) {
        rows.Append(Film("Фильм", "Film"));
        order.push_back(i);
    }
    TExportPage page;
    for (int column = 0; column < kColumnCount; ++column) {
        page.HeaderCaptions.append(ColumnCaption(column));
        page.ExportColumns.push_back(column);
    }
    return WriteHtmlList(name, page, rows, order);
}

TEST(HtmlPageFaults, ALinkLoopOrA4000BytePathIsNotWritten)
{
    TempFolder folder;
    const QString loop = folder.File("page.htm");
    ASSERT_TRUE(QFile::link(folder.File("other.htm"), loop));
    ASSERT_TRUE(QFile::link(loop, folder.File("other.htm")));
    const QString tooLong = test::PathOfLength(folder, 4000);

    EXPECT_FALSE(WritePage(loop, 1).Ok());
    const TWriteResult result = WritePage(tooLong, 1);
    EXPECT_FALSE(result.Ok());
    EXPECT_FALSE(test::Exists(result.Path()));
}

// A named pipe would wait for a reader; a device such as /dev/null takes the page and keeps
// nothing. Neither is a page.
TEST(HtmlPageFaults, ANamedPipeOrADeviceIsNotWrittenAndNothingWaitsOnIt)
{
    TempFolder folder;
    const QString pipe = folder.File("page.htm");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString linkToDevice = folder.File("null.htm");
    ASSERT_TRUE(QFile::link("/dev/null", linkToDevice));

    for (const QString& name : {pipe, linkToDevice}) {
        const std::optional<int> exitCode =
            test::ExitCodeInChild([&] { return WritePage(name, 1).Ok() ? 1 : 0; }, std::chrono::seconds(5));
        ASSERT_TRUE(exitCode.has_value()) << name.toStdString() << " still waits for a reader after 5 s";
        EXPECT_EQ(*exitCode, 0) << name.toStdString();
    }
}

TEST(HtmlPageFaults, APageOnAFilledFileSystemIsReportedNotWritten)
{
    test::SmallFileSystem disk(64);
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.RefusedReason().toStdString()
                     << "); the page under a file size cap stands in for a full disk";
    disk.Fill();
    EXPECT_FALSE(WritePage(disk.File("page.htm"), 100).Ok());
    disk.Free();
    EXPECT_TRUE(WritePage(disk.File("page.htm"), 100).Ok());
}
#endif

} // namespace
} // namespace kadrix
