// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/packed_films.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace kadrix {

namespace {

// A row's media text as RowToRecord reads it (MediaFromText); the rows hold "0" to "255".
std::uint8_t MediaOfText(std::string_view text)
{
    if (!text.empty() && text.size() <= 3
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int value = 0;
        for (const char c : text)
            value = value * 10 + (c - '0');
        if (value <= 255)
            return std::uint8_t(value);
    }
    return std::uint8_t(MediaFromText(QByteArray(text.data(), qsizetype(text.size()))));
}

} // namespace

TPackedFilm::TPackedFilm(const TRowTexts& texts)
{
    for (const TFilmField& field : kFilmFields) {
        const std::string_view text = texts[size_t(field.Shown)];
        if (field.IsMedia())
            PutMedia(MediaOfText(text));
        else
            PutText(text, field.Capacity);
    }
}

TPackedFilm::TPackedFilm(const TFilmRecord& film)
{
    for (const TFilmField& field : kFilmFields) {
        if (field.IsMedia()) {
            PutMedia(film.Media);
        } else {
            const QByteArray& text = film.*field.Text;
            PutText(std::string_view(text.constData(), size_t(text.size())), field.Capacity);
        }
    }
}

void TPackedFilm::PutText(std::string_view text, int capacity)
{
    const size_t length = std::min(text.size(), size_t(capacity));
    std::memcpy(StartText(), text.data(), length);
    EndText(int(length));
}

std::size_t TPackedFilm::Hash() const
{
    return qHashBits(m_bytes.data(), m_size);
}

TPackedFilms::TPackedFilms(const TPackedFilms& other)
    : m_used(other.m_used), m_films(other.m_films)
{
    m_blocks.reserve(other.m_blocks.size());
    for (size_t block = 0; block < other.m_blocks.size(); ++block) {
        m_blocks.emplace_back(kBlockBytes);
        const size_t used = block + 1 == other.m_blocks.size() ? other.m_used : kBlockBytes;
        std::memcpy(m_blocks.back().Data(), other.m_blocks[block].Data(), used);
    }
}

TPackedFilms& TPackedFilms::operator=(const TPackedFilms& other)
{
    if (this != &other)
        *this = TPackedFilms(other);
    return *this;
}

void TPackedFilms::Append(const TPackedFilm& film)
{
    const std::string_view bytes = film.Bytes();
    if (m_blocks.empty() || kBlockBytes - m_used < bytes.size()) {
        m_blocks.emplace_back(kBlockBytes);
        m_used = 0;
    }
    std::memcpy(m_blocks.back().Data() + m_used, bytes.data(), bytes.size());
    m_films.push_back({std::uint32_t(m_blocks.size() - 1), std::uint32_t(m_used)});
    m_used += bytes.size();
}

TFilmRecordBytes TPackedFilms::Record(std::size_t film) const
{
    TFilmRecordBytes record{};
    const Place place = m_films[film];
    const char* p = m_blocks[place.Block].Data() + place.Offset;
    for (const TFilmField& field : kFilmFields) {
        if (field.IsMedia()) {
            record[size_t(field.Offset)] = *p++;
        } else {
            const auto length = std::uint8_t(*p);
            std::memcpy(record.data() + field.Offset, p, size_t(length) + 1);
            p += length + 1;
        }
    }
    return record;
}

} // namespace kadrix
