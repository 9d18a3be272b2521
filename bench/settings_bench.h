// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings file under long lists: one parse of a file beside the commands that read it, so
// that a command reading the file once per key shows as a large multiple of one parse.
#include "ratio_reporter.h"

#include <ostream>

namespace kadrix::bench {

// Registers BM_ParseSettings, BM_EditorWithLongLists and BM_ReloadWithLargeSettings, each
// with its ratio to one parse of its settings file; `smoke` makes the large file small.
void RegisterSettingsBenchmarks(RatioReporter& reporter, bool smoke);
// Frees the windows and files the settings benchmarks made (before the application ends).
void ReleaseSettingsBenchmarks();
// The settings targets, as PrintSummary gives the catalogue targets.
void PrintSettingsTargets(const RatioReporter& reporter, std::ostream& out);

} // namespace kadrix::bench
