// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Films probably entered twice: shown films with the same Russian title or the same original
// title, compared word by word without letter case, "ё" as "е" or an article in front (the, a,
// an; le, la, les, l', un, une; der, die, das, ein, eine; el, los, las, il, lo, gli, una, uno;
// het, een) or after a final comma ("Matrix, The"). Punctuation and spaces separate words alike,
// and so does the meeting of letters and digits: "The Matrix", "Matrix" and "Matrix, The",
// "Кин-дза-дза!" and "кин дза дза", "Брат 2" and "Брат2" are one title each, "1+1" and "11" two.
// An empty title (or one of punctuation only) never matches.
//
// Years: films that both give a year must give the same one (a remake is another film), compared
// as their texts are, trimmed and folded. A film without a year may be either, but never joins
// films of two years into one group: it goes with the films it matches in shown order, as long
// as that does not bring two years together; the rest of its matches are left out.
#include "store/progress.h"
#include "store/rows/catalogue_rows.h"

#include <bitset>
#include <optional>
#include <vector>

namespace kadrix {

struct TDuplicateGroup {
    std::vector<int> Rows;                      // row indices, in shown order
    std::bitset<kColumnCount> DifferingColumns; // the columns whose texts are not all the same
};

// The groups of two or more shown films, ordered by their first film's place in the table.
std::vector<TDuplicateGroup> FindLikelyDuplicates(const TShownRows& shown);
// The same, telling `progress` how far it is (three steps a film: its year and its two titles
// read); none when the progress stopped it.
std::optional<std::vector<TDuplicateGroup>> FindLikelyDuplicates(const TShownRows& shown, const TProgress& progress);

} // namespace kadrix
