// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manual pages as `man` shows them on a UTF-8 terminal: no groff warning, every heading of
// their outline, and every option the program's own usage prints.
#include <QString>

namespace kadrix::test {

// Renders the English and the Russian page (plain or gzipped) and checks them against the usage
// `program --help` prints; failures are reported through GoogleTest.
void ExpectManualPagesRenderAndListTheOptions(const QString& program, const QString& englishPage,
                                              const QString& russianPage);

} // namespace kadrix::test
