// SPDX-License-Identifier: GPL-3.0-or-later
// kadrix-gen N PATH [SEED]: writes a catalogue of N generated films for the benchmarks.
#include "catalogue_generator.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool countOk = false;
    // Starts true so that leaving the seed out passes the check below, with seed 1 as the default.
    bool seedOk = true;
    const qint64 films = args.size() > 1 ? args[1].toLongLong(&countOk) : 0;
    const quint64 seed = args.size() > 3 ? args[3].toULongLong(&seedOk) : 1;
    // Needs two or three arguments after the program name: "kadrix-gen 1000 out" gives 1000 films
    // with seed 1. Usage errors exit with 2 and write failures exit with 1.
    if (args.size() < 3 || args.size() > 4 || !countOk || films < 0 || !seedOk) {
        std::fprintf(stderr, "usage: kadrix-gen FILMS OUTPUT [SEED]\n");
        return 2;
    }
    if (!kadrix::bench::WriteGeneratedCatalogue(args[2], films, seed)) {
        std::fprintf(stderr, "kadrix-gen: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
