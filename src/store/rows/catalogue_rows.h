// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Films kept compact: the live films of a loaded catalogue, or the films an import will append.
// Each row holds only its texts, packed one after another with their lengths, in large blocks,
// and the position of its record in the file. A row costs the bytes of its texts and fifteen
// more, not its record's 451.
#include "store/rows/arena_memory.h"
#include "store/record/film_record.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kadrix {

// The seventeen texts of one row, in display-column order, viewing the rows' memory.
using TRowTexts = std::array<std::string_view, kColumnCount>;

class TCatalogueRows {
public:
    TCatalogueRows() = default;
    TCatalogueRows(TCatalogueRows&&) noexcept = default;
    TCatalogueRows& operator=(TCatalogueRows&&) noexcept = default;
    TCatalogueRows(const TCatalogueRows& other);
    TCatalogueRows& operator=(const TCatalogueRows& other);

    int Count() const { return int(m_rowStart.size()); }
    bool IsEmpty() const { return m_rowStart.empty(); }

    // The text of one display column; the media column is its decimal text (as ColumnText).
    std::string_view Text(int row, int column) const;
    // The texts of every display column at once; cheaper than asking for each column.
    TRowTexts Texts(int row) const;
    // The whole row as seventeen texts.
    TFilmRow Row(int row) const;
    // The row's 451 stored bytes, as EncodeFilmRecord gives them for the film the row shows.
    TFilmRecordBytes Record(int row) const;
    TFilmRecord Film(int row) const { return DecodeFilmRecord(Record(row).data()); }
    // The index of the row's record in the file it was loaded from; -1 for a row that was not
    // loaded from a file.
    std::int64_t Position(int row) const;
    // Calls visit(row, position, text) with each row's record position (as Position) and its
    // text of `column` (as Text), in row order: one pass over the rows' memory, cheaper than
    // asking row by row.
    template <typename Visit>
    void ForEachText(int column, Visit&& visit) const
    {
        for (size_t block = 0; block < m_blocks.size(); ++block) {
            const Block& rows = m_blocks[block];
            const int end = block + 1 < m_blocks.size() ? m_blocks[block + 1].FirstRow : Count();
            for (int row = rows.FirstRow; row < end; ++row) {
                const char* packed = rows.Memory.Data() + m_rowStart[size_t(row)];
                visit(row, PackedPosition(rows, packed), PackedText(packed, column));
            }
        }
    }

    void Reserve(int rows) { m_rowStart.reserve(size_t(rows)); }
    // Packs one stored record (451 bytes) found at record index `position` of its file.
    void AppendStored(const char* recordBytes, std::int64_t position);
    void Append(const TFilmRecord& record, std::int64_t position = -1);
    // Removes every row. The memory stays for the rows appended next, so that refilling the rows
    // touches no fresh memory; ReleaseSpare gives back what they did not need.
    void Clear();
    void ReleaseSpare();

private:
    struct Block {
        ArenaBlock Memory;
        size_t Used = 0;
        int FirstRow = 0;
        std::int64_t PositionBase = 0;   // the rows keep their positions as offsets from this
    };

    static std::int64_t PackedPosition(const Block& block, const char* packed);
    static std::string_view PackedText(const char* packed, int column);
    const char* PackedRow(int row) const { return BlockOfRow(row).Memory.Data() + m_rowStart[size_t(row)]; }
    const Block& BlockOfRow(int row) const
    {
        return m_blocks.size() == 1 ? m_blocks.front() : *findBlock(row);
    }
    std::vector<Block>::const_iterator findBlock(int row) const;
    // Starts a new row with room for `most` packed bytes and the record position `position`, in
    // the last block or a new one, and writes the position.
    char* StartRow(size_t most, std::int64_t position);
    // Ends the row started last at `end`, the first byte after it.
    void EndRow(const char* end);

    std::vector<Block> m_blocks;             // the blocks holding rows, in row order
    std::vector<Block> m_spare;              // emptied blocks, the next one to fill last
    std::vector<std::uint32_t> m_rowStart;   // each row's offset in its block
};

// The rows as a table shows them: the loaded rows and, in display order, the indices of those
// shown. A view that lives as long as the rows and the order it names.
struct TShownRows {
    const TCatalogueRows& Rows;
    const std::vector<int>& Order;
};

} // namespace kadrix
