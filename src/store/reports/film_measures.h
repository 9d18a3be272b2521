// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The free texts people type in the length ("Длина") and size ("Размер") fields, read as numbers.
// Both take Windows-1251 bytes; letter case is ignored, a decimal comma reads as a point, and
// spaces around numbers and units do not matter. A text that is not one of the forms below
// ("два DVD", "?", "") reads as nothing.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kadrix {

// A film's length in seconds. The forms:
//   a bare number: minutes ("120", "95,5");
//   numbers with units, larger units first, each unit once: hours ч, час, часа, часов, h, hr,
//     hour(s); minutes м, мин, минут(а, ы), m, min, mins, minute(s); seconds с, сек, секунд(а, ы),
//     s, sec, second(s); a unit may end with "." ("95 мин.", "2 ч 10 мин", "1ч55м", "1h 55m",
//     "1 час 30 минут"); a number without a unit after hours is minutes ("1 ч 30");
//   "h:mm:ss" ("1:55:00");
//   "a:b", b two digits below 60: hours and minutes when a is below 10 ("1:45", "01:55"; no
//     film runs ten hours), minutes and seconds from 10 on ("95:30").
std::optional<std::int64_t> ReadFilmLength(std::string_view text);

// A film's size in bytes: a number and a unit, б, байт(а, ов), b, byte(s); к, кб, кбайт, k, kb;
// м, мб, мбайт, m, mb; г, гб, гбайт, g, gb; т, тб, тбайт, t, tb (each may end with "."), units
// of 1024 ("700 МБ", "4,37 Гб", "4.7G", "1 TB"). A bare number is megabytes ("700", "4.7"). A
// count of discs may come first: "2x700", "2 х 700 МБ" (Latin x, Cyrillic х or "*").
std::optional<std::int64_t> ReadFilmSize(std::string_view text);

} // namespace kadrix
