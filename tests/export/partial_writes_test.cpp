// SPDX-License-Identifier: GPL-3.0-or-later
// The page and the CSV file written to a device that fills part-way, at every offset of a small
// page and around the writers' 1 MiB chunks of a large one: the writer reports the failure, and a
// file written by name keeps the last good page (the new one replaces it only when whole), as it
// does when the export's progress stops it.
#include "export/csv_writer.h"
#include "export/html_writer.h"
#include "export/xlsx_writer.h"

#include "support/fail_device.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

#include <QBuffer>
#include <QDir>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::FailDevice;
using test::Film;
using test::TempFolder;
using test::W;

// Pairs one format's two entry points, writing to an open device and writing by file name, so each
// test can loop over the formats alike.
struct Writer {
    const char* name;
    std::function<bool(QIODevice&, const TExportPage&, const TCatalogueRows&, const std::vector<int>&)> toDevice;
    std::function<TWriteResult(const QString&, const TExportPage&, const TCatalogueRows&, const std::vector<int>&)> toFile;
};

// The lambdas pick one overload each, since an overloaded function name cannot be stored in a
// std::function without choosing it. Only the page and the CSV writers are listed here.
const Writer kWriters[] = {
    {"page", [](QIODevice& d, const TExportPage& p, const TCatalogueRows& r, const std::vector<int>& o) { return WriteHtmlList(d, p, r, o); },
     [](const QString& n, const TExportPage& p, const TCatalogueRows& r, const std::vector<int>& o) { return WriteHtmlList(n, p, r, o); }},
    {"CSV", [](QIODevice& d, const TExportPage& p, const TCatalogueRows& r, const std::vector<int>& o) { return WriteCsvList(d, p, r, o); },
     [](const QString& n, const TExportPage& p, const TCatalogueRows& r, const std::vector<int>& o) { return WriteCsvList(n, p, r, o); }},
};

// Bundles the three arguments every writer takes: which columns and captions, the rows, and the
// order to show them in.
struct Export {
    TExportPage page;
    TCatalogueRows rows;
    std::vector<int> order;
};

// The aggregate fills captions, columns and Colouring in that order. Each comment holds a
// semicolon and double quotes beside Cyrillic text, so every row carries more than plain letters.
Export FilmsExport(int films)
{
    Export e;
    e.page = TExportPage{{W("Русское название"), W("Комментарий")}, {ColTitle, ColComment}, true};
    for (int i = 0; i < films; ++i) {
        TFilmRecord film = Film("Фильм", "Film");
        film.Comment = W("комментарий; \"в кавычках\"");
        e.rows.Append(film);
        e.order.push_back(i);
    }
    return e;
}

// Writes the whole output into an in-memory QBuffer. This is the reference the failing devices and
// the file writes are compared with.
QByteArray WholeBytes(const Writer& writer, const Export& e)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(writer.toDevice(buffer, e.page, e.rows, e.order)) << writer.name;
    return bytes;
}

// FailDevice takes `room` bytes and then refuses. The writer must report failure, and the device
// must hold exactly the first `room` bytes of the whole output, so nothing was lost, reordered or
// repeated before the failure.
void ExpectFailureAt(const Writer& writer, const Export& e, const QByteArray& whole, qint64 room)
{
    FailDevice device(room);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    EXPECT_FALSE(writer.toDevice(device, e.page, e.rows, e.order)) << writer.name << ", room " << room;
    EXPECT_EQ(device.Written(), whole.left(room)) << writer.name << ", room " << room;
}

// The by-name write must produce the same bytes as the device write, so the device-based failure
// tests below also speak for writes to files.
TEST(PartialWrites, TheDeviceDoorWritesWhatTheFileDoorWrites)
{
    TempFolder folder;
    const Export e = FilmsExport(3);
    for (const Writer& writer : kWriters) {
        const TWriteResult result = writer.toFile(folder.File("films"), e.page, e.rows, e.order);
        ASSERT_TRUE(result.Ok()) << writer.name;
        EXPECT_EQ(test::ReadBytes(result.Path()), WholeBytes(writer, e)) << writer.name;
    }
}

TEST(PartialWrites, ADeviceThatFillsAtAnyOffsetOfASmallPageIsReported)
{
    const Export e = FilmsExport(3);
    for (const Writer& writer : kWriters) {
        const QByteArray whole = WholeBytes(writer, e);
        ASSERT_GT(whole.size(), 100) << writer.name;
        // Every offset is tried, from 0, where the very first write fails, up to one byte short of
        // the whole.
        for (qint64 room = 0; room < whole.size(); ++room)
            ExpectFailureAt(writer, e, whole, room);
        // Room for exactly the whole output must succeed: the writer may fail only when its bytes
        // do not fit, not merely on reaching the device's limit.
        FailDevice exact(whole.size());
        ASSERT_TRUE(exact.open(QIODevice::WriteOnly));
        EXPECT_TRUE(writer.toDevice(exact, e.page, e.rows, e.order)) << writer.name << ", room to spare: none";
        EXPECT_EQ(exact.Written(), whole) << writer.name;
    }
}

TEST(PartialWrites, ADeviceThatFillsAroundTheFirstChunkOfALargePageIsReported)
{
    // 30000 films make the output longer than 1 MiB plus 8192 bytes, so every room tried lies
    // inside it. The rooms straddle the first 1 MiB boundary and also include the very last byte.
    constexpr qint64 kChunk = qint64(1) << 20;
    const Export e = FilmsExport(30000);
    for (const Writer& writer : kWriters) {
        const QByteArray whole = WholeBytes(writer, e);
        ASSERT_GT(whole.size(), kChunk + 8192) << writer.name;
        for (const qint64 room : {kChunk - 1, kChunk, kChunk + 1, kChunk + 4096, qint64(whole.size()) - 1})
            ExpectFailureAt(writer, e, whole, room);
    }
}

#ifndef _WIN32
// The cap of the good file's size plus 10 bytes lets small files through but not the 200-film
// export. The failed write must leave the earlier file byte for byte, under the same path, and
// nothing else in the folder.
TEST(PartialWrites, AFailedWriteByNameKeepsTheLastGoodFile)
{
    const Export good = FilmsExport(2);
    const Export larger = FilmsExport(200);
    for (const Writer& writer : kWriters) {
        TempFolder folder;
        const TWriteResult first = writer.toFile(folder.File("films"), good.page, good.rows, good.order);
        ASSERT_TRUE(first.Ok()) << writer.name;
        const QByteArray lastGood = test::ReadBytes(first.Path());
        // The result is copied from the first write and reassigned inside the block, so the size
        // cap is lifted before any check runs.
        TWriteResult second = first;
        {
            const test::FileSizeLimit limit(rlim_t(lastGood.size()) + 10);
            second = writer.toFile(folder.File("films"), larger.page, larger.rows, larger.order);
        }
        EXPECT_FALSE(second.Ok()) << writer.name;
        EXPECT_EQ(second.Path(), first.Path()) << writer.name;
        EXPECT_FALSE(second.Reason().isEmpty()) << writer.name;
        EXPECT_EQ(test::ReadBytes(first.Path()), lastGood) << writer.name;
        EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList{QFileInfo(first.Path()).fileName()})
            << writer.name << ": nothing half-written is left beside it";
    }
}
#endif


// Stopped by its progress at its first report, part-way or at its very end, each writer leaves no
// file where there was none and an earlier file as it was, with nothing beside it; not stopped,
// it reports from 0 up to its total.
TEST(PartialWrites, AnExportStoppedByItsProgressLeavesNoFileAndAnEarlierOneAsItWas)
{
    using ByName = std::function<TWriteResult(const QString&, const Export&, const TProgress&)>;
    // stepsPerFilm is how many progress steps one film takes: two for the workbook, one for the
    // others. The total each writer reports is this times the number of films shown.
    struct Case {
        const char* name;
        ByName write;
        std::int64_t stepsPerFilm;
    };
    const Case cases[] = {
        {"page", [](const QString& n, const Export& e, const TProgress& p) { return WriteHtmlList(n, e.page, e.rows, e.order, p); }, 1},
        {"CSV", [](const QString& n, const Export& e, const TProgress& p) { return WriteCsvList(n, e.page, e.rows, e.order, p); }, 1},
        {"workbook", [](const QString& n, const Export& e, const TProgress& p) { return WriteXlsxList(n, e.page, e.rows, e.order, p); }, 2},
    };
    // With 10000 films, the stop at 5000 falls half-way through the page and the CSV file, and a
    // quarter of the way through the workbook.
    const Export e = FilmsExport(10000);
    const auto total = [&](const Case& c) { return c.stepsPerFilm * std::int64_t(e.order.size()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stop at 0 refuses the first report, since 0 < 0 is false. A stop at the total refuses
        // only the very last report, so even a write whose rows are all done must still be
        // cancelled and leave no file.
        for (const std::int64_t stopAt : {std::int64_t(0), std::int64_t(5000), total(c)}) {
            SCOPED_TRACE(stopAt);
            TempFolder folder;
            const QString name = folder.File("films");
            // The value starts at -1 so that a first report of 0 passes the strictly rising check.
            std::int64_t heard = -1;
            const TWriteResult result = c.write(name, e, [&](std::int64_t done, std::int64_t all) {
                EXPECT_EQ(all, total(c));
                EXPECT_GT(done, heard);
                heard = done;
                // Returning false asks the writer to stop.
                return done < stopAt;
            });
            EXPECT_EQ(result.Failure(), WriteFailure::Cancelled);
            const QString written = result.Path();
            // A cancelled write still names its final file, extension included, so the earlier
            // file can be planted under that exact name.
            ASSERT_FALSE(written.isEmpty());
            EXPECT_FALSE(test::Exists(written));
            EXPECT_TRUE(QDir(folder.Path()).isEmpty()) << "nothing half-written is left";
            // An earlier file is planted under the final name, and the same export is cancelled
            // again at the same point. The file must keep its content and stay alone in the
            // folder.
            test::WriteBytes(written, "earlier");
            EXPECT_EQ(c.write(name, e, [&](std::int64_t done, std::int64_t) { return done < stopAt; }).Failure(),
                      WriteFailure::Cancelled);
            EXPECT_EQ(test::ReadBytes(written), QByteArray("earlier"));
            EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList{QFileInfo(written).fileName()});
        }
        // Without a stop, the last report must equal the total and the file must exist.
        TempFolder folder;
        std::int64_t heard = -1;
        const TWriteResult whole = c.write(folder.File("films"), e, [&](std::int64_t done, std::int64_t) {
            heard = done;
            return true;
        });
        EXPECT_TRUE(whole.Ok());
        EXPECT_EQ(heard, total(c));
        EXPECT_TRUE(test::Exists(whole.Path()));
    }
}

} // namespace
} // namespace kadrix
