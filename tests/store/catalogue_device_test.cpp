// SPDX-License-Identifier: GPL-3.0-or-later
// The record file and the catalogue writers over a device instead of a file name: a catalogue in
// memory that fills part-way at every interesting offset of the record written, so the failure
// cases run anywhere, also where /dev/full, a file size cap and a small file system do not.
#include "store/file/catalogue_file.h"
#include "store/file/record_file.h"
#include "support/fail_device.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kadrix {
namespace {

using test::CatalogueBytes;
using test::FailDevice;
using test::Film;
using test::W;

// A record device that is open but has no positions, as a pipe or a socket.
class SequentialBuffer : public QBuffer {
public:
    bool isSequential() const override { return true; }
};

TEST(RecordFileOnADevice, ReadsWholeRecordsFromABufferAndLeavesItOpen)
{
    constexpr int kSize = 10;
    QByteArray bytes = QByteArray(kSize, 'a') + QByteArray(kSize, 'b') + QByteArray(kSize, 'c') + "tail";
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));

    RecordFile file(kSize);
    ASSERT_TRUE(file.Open(buffer));
    EXPECT_EQ(file.RecordCount(), 3);
    ASSERT_TRUE(file.Seek(1));
    std::vector<char> block(5 * kSize);
    EXPECT_EQ(file.Read(block.data(), 5), 2);
    EXPECT_EQ(QByteArray(block.data(), 2 * kSize), QByteArray(kSize, 'b') + QByteArray(kSize, 'c'));
    EXPECT_TRUE(file.AtEnd());
    EXPECT_FALSE(file.Write(block.data())) << "the buffer is open for reading only";
    EXPECT_FALSE(file.Close());
    EXPECT_TRUE(buffer.isOpen()) << "the caller's device is the caller's to close";
}

TEST(RecordFileOnADevice, RefusesADeviceThatIsNotOpenOrHasNoPositions)
{
    QBuffer closed;
    SequentialBuffer sequential;
    ASSERT_TRUE(sequential.open(QIODevice::ReadWrite));
    for (QIODevice* device : {static_cast<QIODevice*>(&closed), static_cast<QIODevice*>(&sequential)}) {
        RecordFile file(10);
        EXPECT_FALSE(file.Open(*device)) << (device == &closed ? "closed" : "sequential");
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.ErrorString().isEmpty());
    }
}

TEST(RecordFileOnADevice, AFailedWriteCutsTheBufferBackToItsBytesAtOpenAndPlacesItsEndThere)
{
    constexpr int kSize = 10;
    const QByteArray before = QByteArray(kSize, 'a');
    FailDevice device(kSize + kSize / 2, before);   // one more record fits, and half of another
    ASSERT_TRUE(device.open(QIODevice::ReadWrite));

    RecordFile file(kSize);
    ASSERT_TRUE(file.Open(device));
    ASSERT_TRUE(file.Seek(1));
    EXPECT_TRUE(file.Write(QByteArray(kSize, 'b').constData()));
    EXPECT_FALSE(file.Write(QByteArray(kSize, 'c').constData()));
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(device.Written(), before);
    EXPECT_EQ(device.pos(), before.size());
    EXPECT_FALSE(file.ErrorString().isEmpty());
}

// Three films in a catalogue held in memory, and one write onto it: where its record goes and
// what the catalogue holds when the write fits.
struct CatalogueWrite {
    const char* what;
    QByteArray before;
    std::function<TWriteResult(QIODevice&, TRecordChange*)> write;
    qint64 slot;            // byte offset of the record written; -1 when nothing is written
    QByteArray after;       // the catalogue once the write went through
    std::int64_t changed;   // the record the change reports, or -1 when none is reported
};

std::vector<CatalogueWrite> CatalogueWrites()
{
    const TFilmRecord a = Film("А"), b = Film("Б"), c = Film("В");
    TFilmRecord edited = b;
    edited.Title = W("Б, исправленный");
    const TFilmRecord added = Film("Новый");
    const QByteArray three = CatalogueBytes({a, b, c});
    const QByteArray tail(100, 'z');
    constexpr qint64 kSecond = kFilmRecordSize;
    constexpr qint64 kEnd = 3 * kFilmRecordSize;
    return {
        {"append", three, [=](QIODevice& d, TRecordChange*) { return AppendFilm(d, added); }, kEnd,
         CatalogueBytes({a, b, c, added}), -1},
        {"append over a partial record", three + tail,
         [=](QIODevice& d, TRecordChange*) { return AppendFilm(d, added); }, kEnd, CatalogueBytes({a, b, c, added}),
         -1},
        {"update in place", three,
         [=](QIODevice& d, TRecordChange* change) { return UpdateFilm(d, RecordToRow(b), edited, change); }, kSecond,
         CatalogueBytes({a, edited, c}), 1},
        {"update by appending", three,
         [=](QIODevice& d, TRecordChange* change) {
             return UpdateFilm(d, RecordToRow(Film("Нет такого")), added, change);
         },
         kEnd, CatalogueBytes({a, b, c, added}), 3},
        {"delete", three, [=](QIODevice& d, TRecordChange* change) { return DeleteFilm(d, RecordToRow(b), change); },
         kSecond, CatalogueBytes({a, TFilmRecord{}, c}), 1},
        {"delete of a film not there", three,
         [=](QIODevice& d, TRecordChange* change) {
             return DeleteFilm(d, RecordToRow(Film("Нет такого")), change);
         },
         -1, three, -1},
    };
}

// What the device holds after a write at `slot` that took only `room` bytes: a failed append is
// cut back to the old bytes, a partial record it was written over put back byte for byte; a
// record overwritten in place keeps the bytes that fit over the old ones.
QByteArray CutShort(const CatalogueWrite& w, qint64 room)
{
    if (w.slot >= w.before.size() / kFilmRecordSize * kFilmRecordSize)
        return w.before;
    return (w.after.left(w.slot + room) + w.before.mid(w.slot + room)).left(w.before.size());
}

// The space left on the device, from none to more than the record needs.
const qint64 kRooms[] = {
    0,
    1,
    10,                                      // inside the first field
    StoredEnd(ColTitle),                     // exactly the first field
    kFilmRecordSize / 2,
    kFilmRecordSize - 1,                     // all but the record's last byte
    kFilmRecordSize,                         // exactly the record
    kFilmRecordSize + 1,
    10 * kFilmRecordSize,
};

TEST(CatalogueOnAFillingDevice, AWriteFailsExactlyWhenItsRecordDoesNotFitAndLeavesNoPartialRecordBehind)
{
    for (const CatalogueWrite& w : CatalogueWrites()) {
        for (const qint64 room : kRooms) {
            const std::string what = std::string(w.what) + ", room " + std::to_string(room);
            FailDevice device(room, w.before);
            ASSERT_TRUE(device.open(QIODevice::ReadWrite)) << what;
            TRecordChange change;
            const TWriteResult result = w.write(device, &change);

            const bool fits = w.slot < 0 || room >= kFilmRecordSize;
            EXPECT_EQ(result.Ok(), fits) << what;
            EXPECT_EQ(device.Written(), fits ? w.after : CutShort(w, room)) << what;
            EXPECT_EQ(change.Index, fits ? w.changed : -1) << what;
            EXPECT_EQ(result.Failure(), fits ? WriteFailure::None : WriteFailure::NotWritten) << what;
            EXPECT_EQ(result.Reason().isEmpty(), fits) << what;
            EXPECT_TRUE(result.Path().isEmpty()) << what << ": a buffer has no file name";
            EXPECT_TRUE(device.isOpen()) << what;
        }
    }
}

// A list of films appended onto a device that fills at every interesting point: at its first
// record, inside one in the middle, and one byte short of the last; all of them fit or none stays.
TEST(CatalogueOnAFillingDevice, AppendedFilmsAllFitOrTheDeviceIsCutBackToItsBytesBefore)
{
    const QByteArray before = CatalogueBytes({Film("А"), Film("Б")});
    std::vector<TFilmRecord> films;
    for (int i = 0; i < 700; ++i)
        films.push_back(Film(("Фильм " + std::to_string(i)).c_str()));
    const QByteArray all = CatalogueBytes(QList<TFilmRecord>(films.begin(), films.end()));
    const qint64 rooms[] = {0, 1, kFilmRecordSize, 300 * kFilmRecordSize + 17, all.size() - 1, all.size()};
    for (const qint64 room : rooms) {
        SCOPED_TRACE(room);
        FailDevice device(room, before);
        ASSERT_TRUE(device.open(QIODevice::ReadWrite));
        TAppendedFilms appended;
        const TWriteResult result = AppendFilms(device, films, &appended);
        const bool fits = room >= all.size();
        EXPECT_EQ(result.Ok(), fits);
        EXPECT_EQ(result.Failure(), fits ? WriteFailure::None : WriteFailure::NotWritten);
        EXPECT_EQ(result.Reason().isEmpty(), fits);
        EXPECT_EQ(device.Written(), fits ? before + all : before);
        EXPECT_EQ(appended.Count, fits ? 700 : 0);
        EXPECT_TRUE(device.isOpen());
    }
}

TEST(CatalogueOnAFillingDevice, AFileTheCallerOpenedTakesEachWriteAndIsNamedInTheResult)
{
    test::TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    for (const CatalogueWrite& w : CatalogueWrites()) {
        test::WriteBytes(path, w.before);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) << w.what;
        TRecordChange change;
        const TWriteResult result = w.write(file, &change);
        EXPECT_TRUE(file.isOpen()) << w.what;
        file.close();
        EXPECT_TRUE(result) << w.what;
        EXPECT_EQ(result.Path(), path) << w.what;
        EXPECT_EQ(change.Index, w.changed) << w.what;
        EXPECT_EQ(test::ReadBytes(path), w.after) << w.what;
    }
}

#ifndef _WIN32
// The same writes onto a file the caller opened, on a disk that fills 37 bytes past the file's
// end: what does not fit is reported and cut back as in the buffer.
TEST(CatalogueOnAFillingDevice, AFileDeviceOnAFullDiskIsCutBackAsABufferIs)
{
    test::TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    for (const CatalogueWrite& w : CatalogueWrites()) {
        test::WriteBytes(path, w.before);
        const qint64 room = w.before.size() + 37 - w.slot;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) << w.what;
        TWriteResult result = TWriteResult::Written(path);
        {
            const test::FileSizeLimit limit(rlim_t(w.before.size()) + 37);
            result = w.write(file, nullptr);
        }
        file.close();
        const bool fits = w.slot < 0 || room >= kFilmRecordSize;
        EXPECT_EQ(result.Ok(), fits) << w.what;
        EXPECT_EQ(test::ReadBytes(path), fits ? w.after : CutShort(w, room)) << w.what;
    }
}
#endif

} // namespace
} // namespace kadrix
