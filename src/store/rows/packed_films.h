// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Films kept as their stored bytes without the zeros after each text: for each field in stored
// order, its length byte and text (cut to the field's capacity), or the media byte. Two films are
// stored as equal records exactly when their packed bytes are equal; packed bytes are quicker to
// make, hash and keep than whole records (a film takes its texts' bytes and eighteen more).
#include "store/rows/arena_memory.h"
#include "store/rows/catalogue_rows.h"
#include "store/record/film_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kadrix {

// One film being packed, field by field in stored order (kFilmFields).
class TPackedFilm {
public:
    TPackedFilm() = default;
    explicit TPackedFilm(const TRowTexts& texts);
    explicit TPackedFilm(const TFilmRecord& film);

    // The next field's text, cut to `capacity` bytes.
    void PutText(std::string_view text, int capacity);
    // Room for the next field's text of at most `capacity` bytes, to be filled and then ended by
    // EndText with the bytes used.
    char* StartText() { return m_bytes.data() + m_size + 1; }
    void EndText(int used) { m_bytes[m_size] = char(used); m_size += size_t(used) + 1; }
    void PutMedia(std::uint8_t media) { m_bytes[m_size++] = char(media); }

    std::string_view Bytes() const { return {m_bytes.data(), m_size}; }
    std::size_t Hash() const;
    bool operator==(const TPackedFilm& other) const { return Bytes() == other.Bytes(); }

private:
    std::array<char, kFilmRecordSize> m_bytes;
    std::size_t m_size = 0;
};

// Many packed films, one after another in large blocks of memory (of huge pages where the system
// has them, so that planning a large import touches little fresh memory).
class TPackedFilms {
public:
    TPackedFilms() = default;
    TPackedFilms(TPackedFilms&&) noexcept = default;
    TPackedFilms& operator=(TPackedFilms&&) noexcept = default;
    TPackedFilms(const TPackedFilms& other);
    TPackedFilms& operator=(const TPackedFilms& other);

    std::size_t size() const { return m_films.size(); }
    bool empty() const { return m_films.empty(); }

    void Append(const TPackedFilm& film);
    void Append(const TFilmRecord& film) { Append(TPackedFilm(film)); }

    // The film's 451 stored bytes, as EncodeFilmRecord gives them.
    TFilmRecordBytes Record(std::size_t film) const;
    TFilmRecord Film(std::size_t film) const { return DecodeFilmRecord(Record(film).data()); }

private:
    struct Place {
        std::uint32_t Block;
        std::uint32_t Offset;
    };
    static constexpr std::size_t kBlockBytes = std::size_t(4) << 20;

    std::vector<ArenaBlock> m_blocks;
    std::size_t m_used = 0;   // bytes used in the last block
    std::vector<Place> m_films;
};

} // namespace kadrix
