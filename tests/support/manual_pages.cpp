// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/manual_pages.h"

#include "support/program_runs.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace kadrix::test {
namespace {

// The page rendered as man shows it on a UTF-8 terminal: its text, and groff's warnings (every
// kind) on the error output.
FinishedRun RenderedPage(const QString& page)
{
    // C.UTF-8 makes man render in UTF-8, which is why hyphens are normalised below. A width of 200
    // keeps lines long, so an option pair is less likely to be broken across lines.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    // --warnings=w turns on every groff warning, and any warning lands on the error output, which
    // must stay empty. -E sets the output encoding, and -l reads the page from the given path
    // instead of searching the manual.
    return RunToEnd(QStringLiteral("man"),
                    {QStringLiteral("--warnings=w"), QStringLiteral("-E"), QStringLiteral("UTF-8"), QStringLiteral("-l"),
                     page},
                    env);
}

// "  -h, --help     ..." in the program's usage.
QStringList OptionsInTheUsage(const QString& program)
{
    const FinishedRun help = RunToEnd(program, {QStringLiteral("--help")}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(help.ExitCode, 0) << help.Err.toStdString();
    QStringList options;
    // The pattern captures an indented short and long option pair at the start of a line. From "
    // -h, --help   Show help" it captures "-h, --help". An option without a short form is not
    // collected.
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("^\\s+(-\\w, --[\\w-]+)"), QRegularExpression::MultilineOption)
            .globalMatch(QString::fromLocal8Bit(help.Out));
    while (it.hasNext())
        options << it.next().captured(1);
    // An empty list would make the later check on options pass without checking anything.
    EXPECT_FALSE(options.isEmpty()) << help.Out.toStdString();
    return options;
}

} // namespace

void ExpectManualPagesRenderAndListTheOptions(const QString& program, const QString& englishPage,
                                              const QString& russianPage)
{
    const QStringList options = OptionsInTheUsage(program);
    // Each page is paired with the outline headings expected in its own language.
    const struct {
        QString Page;
        QStringList Headings;
    } pages[] = {
        {englishPage,
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ARGUMENTS", "INSTALLED AND PORTABLE", "FILES", "KEYS",
          "EXIT STATUS"}},
        {russianPage,
         {"ИМЯ", "ОБЗОР", "ОПИСАНИЕ", "ПАРАМЕТРЫ", "АРГУМЕНТЫ", "УСТАНОВЛЕННАЯ И ПЕРЕНОСНАЯ ПРОГРАММА", "ФАЙЛЫ",
          "КЛАВИШИ", "КОД ЗАВЕРШЕНИЯ"}},
    };
    for (const auto& p : pages) {
        // Labels every failure in this pass with the page being checked.
        SCOPED_TRACE(p.Page.toStdString());
        const FinishedRun run = RenderedPage(p.Page);
        EXPECT_EQ(run.ExitCode, 0);
        // Empty error output is how this test establishes that groff raised no warning.
        EXPECT_EQ(run.Err, QByteArray());
        // Hyphens and minus signs as the terminal shows them, compared as plain hyphens.
        QString text = QString::fromUtf8(run.Out);
        // In the UTF-8 locale, a hyphen can come out as U+2010 or U+2212. Mapping both back to '-'
        // lets the ASCII options from the usage match.
        text.replace(QChar(0x2010), '-').replace(QChar(0x2212), '-');
        // Each heading must fill a whole line, so the same word inside body text does not count.
        // The heading is escaped so its characters match literally.
        for (const QString& heading : p.Headings)
            EXPECT_TRUE(text.contains(QRegularExpression("^" + QRegularExpression::escape(heading) + "$",
                                                         QRegularExpression::MultilineOption)))
                << "no heading " << heading.toStdString();
        // This is a plain substring search for the exact pair, such as "-h, --help".
        for (const QString& option : options)
            EXPECT_TRUE(text.contains(option)) << "does not name " << option.toStdString();
    }
}

} // namespace kadrix::test
