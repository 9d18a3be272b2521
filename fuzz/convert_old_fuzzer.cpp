// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as an old catalogue: the conversion writes one 451-byte record per whole
// 252-byte record, and each new record holds the old texts and empty new fields.
#include "fuzz_support.h"

#include "store/file/old_catalogue.h"
#include "store/record/record_layout.h"

using namespace kadrix;
using kadrix::fuzz::Check;

namespace {

// The stored text of a field, as a reader sees it.
QByteArray FieldText(const char* record, TextField field)
{
    // Compares the raw bytes of the short string stored at the field's place, so an old text and
    // its copy are checked without any text decoding in between.
    return ReadShortStringBytes(record, field);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Both scratch paths are reused on every run, so each input overwrites the files the run
    // before left.
    const QString input = fuzz::ScratchFile("old.dat");
    const QString output = fuzz::ScratchFile("new.dat");
    const QByteArray old = fuzz::Bytes(data, size);
    fuzz::WriteFileBytes(input, old);

    // Any input must convert without failure, including an empty one or one that ends in part of a
    // record.
    Check(ConvertOldCatalogue(input, output).Failure() == WriteFailure::None, "the conversion succeeds");
    Check(fuzz::ReadFileBytes(input) == old, "the input is untouched");
    const QByteArray converted = fuzz::ReadFileBytes(output);
    // Integer division drops a trailing partial record: 600 old bytes hold 2 whole records of 252,
    // so the output must be exactly 2 × 451 = 902 bytes and the last 96 bytes are ignored.
    const qint64 records = old.size() / kOldFilmRecordSize;
    Check(converted.size() == records * kFilmRecordSize, "one new record per whole old record");

    for (qint64 i = 0; i < records; ++i) {
        const char* from = old.constData() + i * kOldFilmRecordSize;
        const char* to = converted.constData() + i * kFilmRecordSize;
        // Only the first kOldFieldCount fields exist in an old record; the media field is skipped
        // here and checked below as its single byte at kMediaOffset.
        for (int f = 0; f < kOldFieldCount; ++f) {
            const TFilmField& field = kFilmFields[size_t(f)];
            if (!field.IsMedia())
                Check(FieldText(to, StoredText(field)) == FieldText(from, StoredText(field)),
                      "an old text is copied");
        }
        Check(to[kMediaOffset] == from[kMediaOffset], "the media byte is copied");
        const TFilmRecord film = DecodeFilmRecord(to);
        for (const QByteArray* empty : {&film.Director, &film.Actors, &film.SQuality, &film.VQuality,
                                        &film.Length, &film.Resolution, &film.SFormat,
                                        &film.TransQuality, &film.Size})
            Check(empty->isEmpty(), "a field the old record lacks is empty");
        // A record counts as deleted exactly when both its titles are empty, whether it is read as
        // old or as new.
        Check(IsDeletedRecord(to) == (film.Title.isEmpty() && film.OrigTitle.isEmpty()),
              "a deleted old record stays deleted, a live one live");
        // Encoding, decoding and encoding again must give the same bytes, so nothing in a
        // converted record is lost by a later load and save.
        Check(EncodeFilmRecord(film) == EncodeFilmRecord(DecodeFilmRecord(EncodeFilmRecord(film).data())),
              "a converted record survives decoding");
    }
    return 0;
}
