// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Section and key names compared ignoring letter case (Windows-1251), as the settings file's
// rules compare them.
#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace kadrix {

// The name in lower case: the same for every spelling of it.
QByteArray FoldedName(QByteArrayView name);

bool SameName(QByteArrayView a, QByteArrayView b);

// Names met so far, each with the place it was first met at: a table with room for `most` names
// that never grows, so finding or adding a name is a hash and a short probe, with no copy of it.
// The names are spans the caller keeps for the table's life.
class NameTable {
public:
    explicit NameTable(qsizetype most);

    struct Found {
        qsizetype Place;
        QByteArrayView Name;   // as first met
    };

    // The first place of a name equal to `name` ignoring case; `place` when the name is new,
    // which is then recorded.
    Found FirstPlace(QByteArrayView name, qsizetype place);

private:
    struct Slot {
        QByteArrayView Name;
        qsizetype Place = -1;
    };
    std::vector<Slot> m_slots;
};

} // namespace kadrix
