#pragma once
// The live films of a loaded catalogue, kept compact: the stored 451 bytes of each row in one
// buffer, in file order. Texts are read straight out of those bytes, so a row costs no more
// memory than its record.
#include "store/film_record.h"

#include <string_view>
#include <vector>

namespace kadrix {

class TCatalogueRows {
public:
    int Count() const { return int(m_bytes.size() / kFilmRecordSize); }
    bool IsEmpty() const { return m_bytes.empty(); }

    // The text of one display column (see ColumnText).
    std::string_view Text(int row, int column) const { return ColumnText(RecordBytes(row), column); }
    // The whole row as seventeen texts.
    TFilmRow Row(int row) const;
    const char* RecordBytes(int row) const { return m_bytes.data() + size_t(row) * kFilmRecordSize; }

    void Reserve(int rows) { m_bytes.reserve(size_t(rows) * kFilmRecordSize); }
    void Append(const char* recordBytes) { AppendRecords(recordBytes, 1); }
    // Appends `rows` stored records that lie one after another.
    void AppendRecords(const char* recordBytes, int rows)
    {
        m_bytes.insert(m_bytes.end(), recordBytes, recordBytes + size_t(rows) * kFilmRecordSize);
    }
    void Append(const TFilmRecord& record);
    void Clear() { m_bytes.clear(); }

private:
    std::vector<char> m_bytes;
};

} // namespace kadrix
