// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the records of a file are read in bulk: whole records, a block at a time, through
// one buffer that is reused, so that memory stays small whatever the file's size. A partial record
// at the end is no record, and a file that ends before its reported length ends the reading.
#include "store/file/record_file.h"

#include <cstdint>
#include <vector>

namespace kadrix {

class RecordReader {
public:
    // Reading follows the file to its end, records appended meanwhile included.
    static constexpr std::int64_t kToTheEnd = -1;

    // Reads `file` (open, of records of `recordSize` bytes) from its position on, at most `mostBlockRecords` records at a time, up
    // to record index `end` or, with kToTheEnd, to the file's end. The buffer is no larger than
    // the records left when it is made, so that a small file needs no large buffer.
    RecordReader(RecordFile& file, int recordSize, std::int64_t mostBlockRecords, std::int64_t end = kToTheEnd);

    // Reads the next block; false when no record is left or the read failed (Failed tells which).
    bool Next();
    // The record index of the block's first record, and how many records the block holds.
    std::int64_t First() const { return m_first; }
    std::int64_t Count() const { return m_count; }
    // The index just after the last record read.
    std::int64_t End() const { return m_first + m_count; }
    // The bytes of the block's record `i` (0 <= i < Count()), and of the whole block.
    const char* Record(std::int64_t i) const { return m_block.data() + size_t(i) * size_t(m_recordSize); }
    const char* Bytes() const { return m_block.data(); }
    bool Failed() const { return m_failed; }

private:
    RecordFile& m_file;
    int m_recordSize;
    std::int64_t m_blockRecords;
    std::int64_t m_end;
    std::vector<char> m_block;
    std::int64_t m_first = 0;
    std::int64_t m_count = 0;
    bool m_failed = false;
};

} // namespace kadrix
