// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file of many short lines is held in memory as little more than its own bytes: a
// run of empty lines takes one entry, however long, and edits around such runs leave them whole.
#include "settings/ini_document.h"

#include <gtest/gtest.h>

namespace kadrix {
namespace {

QByteArray EmptyLines(int count, const QByteArray& lineEnd = "\n")
{
    return lineEnd.repeated(count);
}

TEST(IniDocumentMemory, ARunOfEmptyLinesTakesOneEntryAndIsWrittenBackWhole)
{
    constexpr int kMany = 3'000'000;   // several megabytes of line ends
    struct Case {
        const char* what;
        QByteArray bytes;
        size_t entries;
        QByteArray written;   // ToBytes
    };
    const Case cases[] = {
        {"nothing but LFs", EmptyLines(kMany), 1, EmptyLines(kMany, "\r\n")},
        {"CRLF empty lines between keys",
         "[S]\r\n" + EmptyLines(kMany, "\r\n") + "a=1\r\n" + EmptyLines(kMany, "\r\n") + "b=2",
         5, "[S]\r\n" + EmptyLines(kMany, "\r\n") + "a=1\r\n" + EmptyLines(kMany, "\r\n") + "b=2\r\n"},
        {"a byte-order mark, then empty lines and a comment",
         "\xEF\xBB\xBF" + EmptyLines(kMany) + "; note\n" + EmptyLines(2), 3,
         "\xEF\xBB\xBF" + EmptyLines(kMany, "\r\n") + "; note\r\n" + EmptyLines(2, "\r\n")},
    };
    for (const Case& c : cases) {
        const IniDocument document = IniDocument::Parse(c.bytes);
        EXPECT_EQ(document.EntryCount(), c.entries) << c.what;
        EXPECT_EQ(document.ToBytes(), c.written) << c.what;
    }
    const IniDocument keys = IniDocument::Parse(cases[1].bytes);
    EXPECT_EQ(keys.Value("S", "a"), QByteArray("1"));
    EXPECT_EQ(keys.Value("S", "b"), QByteArray("2"));
    EXPECT_EQ(keys.SectionValues("S", 100), (QList<QByteArray>{"1", "2"}));
}

TEST(IniDocumentMemory, EditsAroundRunsOfEmptyLinesKeepThemWhereTheyStood)
{
    IniDocument document = IniDocument::Parse("[A]\n\na=1\n\n\n[B]\nb=1\n\n\n\n[C]\n\nc=1\n");
    ASSERT_EQ(document.EntryCount(), 10u);
    document.SetValue("A", "x", "2");   // after the section's last key, before the empty lines
    document.EraseSection("B");          // with the empty lines that follow its keys
    document.ReplaceSection("C", {{"d", "4"}});
    document.SetValue("A", "x", "3");
    EXPECT_EQ(document.ToBytes(), "[A]\r\n\r\na=1\r\nx=3\r\n\r\n\r\n[C]\r\nd=4\r\n");
    EXPECT_EQ(document.EntryCount(), 7u);
    EXPECT_EQ(document, IniDocument::Parse(document.ToBytes()));
}

} // namespace
} // namespace kadrix
