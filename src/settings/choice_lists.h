// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's remembered drop-down lists and the presets for a new film.
#include "settings/ini_file.h"

#include <QByteArray>
#include <QList>

namespace kadrix {

// The five choice-list sections.
extern const QByteArray kFormatsSection;       // "Formats"
extern const QByteArray kGenresSection;        // "Genres"
extern const QByteArray kVQualitySection;      // "VQuality"
extern const QByteArray kSQualitySection;      // "SQuality"
extern const QByteArray kTransQualitySection;  // "TransQuality"

// The values of all keys of the section in file order, "default" and empty values included.
QList<QByteArray> ReadChoiceList(const TIniFile& ini, const QByteArray& section);
// Erases the section, writes "default" = current, then each entry i (skipping entries equal to
// current and empty ones) as key i.
void WriteChoiceList(TIniFile& ini, const QByteArray& section, const QByteArray& current,
                     const QList<QByteArray>& entries);

struct TNewFilmPresets {
    int Media = 1;
    QByteArray Format;        // default "DivX"
    QByteArray Genre;
    QByteArray VQuality;
    QByteArray SQuality;
    QByteArray TransQuality;
    QByteArray Country;
    QByteArray Year;
};

TNewFilmPresets ReadNewFilmPresets(const TIniFile& ini);

} // namespace kadrix
