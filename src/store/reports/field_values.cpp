// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/reports/field_values.h"

#include "store/record/cp1251.h"

#include <QByteArray>
#include <utility>
#include <vector>

namespace kadrix {

namespace {

// Every key with its column, built once from the captions.
const std::vector<std::pair<QByteArray, int>>& SearchKeys()
{
    // All full-caption keys are made first, so the first-word pass below can see every caption.
    // Full keys also precede first-word keys in the vector.
    static const std::vector<std::pair<QByteArray, int>> keys = [] {
        std::vector<std::pair<QByteArray, int>> made;
        std::vector<QByteArray> firstWords(kColumnCount);
        for (int column = 0; column < kColumnCount; ++column) {
            QByteArray key;
            for (const char byte : ColumnCaption(column))
                key.append(byte == ' ' ? '_' : Cp1251Fold(byte));
            made.emplace_back(key, column);
            const qsizetype space = key.indexOf('_');
            // A word is taken only when the caption has a space after a non-empty start. A
            // one-word caption such as "Режиссер" is already matched by its full key.
            if (space > 0)
                firstWords[size_t(column)] = key.left(space);
        }
        for (int column = 0; column < kColumnCount; ++column) {
            const QByteArray& word = firstWords[size_t(column)];
            if (word.isEmpty())
                continue;
            // The caption's own full key counts too, so a count of 1 means no other caption uses
            // the word. "формат" counts 2 (the key "формат" and "формат_звука"), so it gets no
            // short key; "разрешение" counts 1 and gets one.
            int starting = 0;
            for (const auto& key : made)
                starting += key.first == word || key.first.startsWith(word + '_') ? 1 : 0;
            if (starting == 1)
                made.emplace_back(word, column);
        }
        return made;
    }();
    return keys;
}

} // namespace

bool IsFieldSpace(char byte)
{
    // A space, tab, carriage return, line feed or the byte 0xA0.
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' || static_cast<unsigned char>(byte) == 0xA0;
}

std::string_view TrimFieldSpaces(std::string_view text)
{
    size_t start = 0;
    size_t end = text.size();
    // An all-space text ends with start equal to end and gives an empty view into the same buffer.
    while (start < end && IsFieldSpace(text[start]))
        ++start;
    while (end > start && IsFieldSpace(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

bool IsListColumn(int column)
{
    return column == ColGenre || column == ColCountry || column == ColDirector || column == ColActors;
}

int ColumnOfSearchKey(std::string_view foldedKey)
{
    // Linear scan. The first match wins, and full keys are checked before first-word keys.
    for (const auto& key : SearchKeys()) {
        if (std::string_view(key.first.constData(), size_t(key.first.size())) == foldedKey)
            return key.second;
    }
    return -1;
}

QString SearchKeyOf(int column)
{
    // Full keys come first, so a column's full folded caption is returned, never its short word. A
    // column outside 0 to 16 gives an empty text.
    for (const auto& key : SearchKeys()) {
        if (key.second == column)
            return Cp1251ToQString(key.first);
    }
    return {};
}

} // namespace kadrix
