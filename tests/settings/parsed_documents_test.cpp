// Settings objects over one file share the document last read or written in this process, and
// still see every change made to the file by anyone else.
#include "settings/choice_lists.h"
#include "settings/ini_file.h"
#include "settings/parsed_documents.h"
#include "support/test_files.h"

#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

namespace kadrix {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Rewrites the file in place with other bytes of the same size and puts its modification time
// back, as a second writer within the same clock tick would leave it.
void RewriteKeepingSizeAndTime(const QString& path, const QByteArray& bytes)
{
    ASSERT_EQ(bytes.size(), ReadBytes(path).size());
    const std::filesystem::path file(path.toStdU16String());
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(file);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    ASSERT_EQ(out.write(bytes), bytes.size());
    out.close();
    std::filesystem::last_write_time(file, modified);
    ASSERT_EQ(std::filesystem::last_write_time(file), modified);
}

TEST(SharedSettingsDocument, AnotherWritersChangeOfTheSameSizeAndTimeIsSeenByTheNextObject)
{
    TempFolder folder;
    const QString path = folder.File("kadrix.ini");
    WriteBytes(path, "[Prefs]\r\ncds=1\r\n");
    EXPECT_EQ(TIniFile(path).ReadInteger("Prefs", "cds", 0), 1);

    RewriteKeepingSizeAndTime(path, "[Prefs]\r\ncds=2\r\n");
    EXPECT_EQ(TIniFile(path).ReadInteger("Prefs", "cds", 0), 2);

    // The same after a write of this process's own.
    TIniFile(path).WriteInteger("Prefs", "cds", 3);
    RewriteKeepingSizeAndTime(path, "[Prefs]\r\ncds=4\r\n");
    EXPECT_EQ(TIniFile(path).ReadInteger("Prefs", "cds", 0), 4);
}

TEST(SharedSettingsDocument, WhatOneObjectWritesAnotherReadsAndEditsFurther)
{
    TempFolder folder;
    const QString path = folder.File("kadrix.ini");
    WriteBytes(path, "; kept\n[Prefs]\ncds=1\n[Formats]\ndefault=VHS\n");
    TIniFile first(path);
    EXPECT_EQ(first.ReadInteger("Prefs", "cds", 0), 1);

    first.BeginUpdate();
    first.WriteInteger("Prefs", "cds", 2);
    WriteChoiceList(first, kFormatsSection, "DVD", {"DivX", "DVD"});
    first.EndUpdate();

    TIniFile second(path);
    EXPECT_EQ(second.ReadInteger("Prefs", "cds", 0), 2);
    EXPECT_EQ(ReadChoiceList(second, kFormatsSection), (QList<QByteArray>{"DVD", "DivX"}));
    second.WriteString("Prefs", "year", "1999");
    EXPECT_EQ(ReadBytes(path), "; kept\r\n[Prefs]\r\ncds=2\r\nyear=1999\r\n[Formats]\r\ndefault=DVD\r\n0=DivX\r\n");
    EXPECT_EQ(first.ReadString("Prefs", "year", {}), "1999");
}

TEST(SharedSettingsDocument, AKeyWrittenAsALineThatReadsAsASectionIsSeenAsOneByTheNextObject)
{
    // What a reused document answers must be what a fresh reading of the same bytes answers.
    const auto written = [](bool reused) {
        TempFolder folder;
        const QString path = folder.File("kadrix.ini");
        WriteBytes(path, "[S]\r\na=1\r\n");
        TIniFile(path).WriteString("S", "[T]", "v");
        if (!reused)
            ForgetParsedDocuments();
        TIniFile(path).WriteString("T", "k", "x");
        return ReadBytes(path);
    };
    EXPECT_EQ(written(true), written(false));
}

} // namespace
} // namespace kadrix
