// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program keeps its files. A portable Kadrix keeps the settings file and the default
// catalogue in the program's folder; an installed one keeps them in the user's folders.
#include <QString>

namespace kadrix {

// The folder of the running executable, ending in the native separator.
QString ProgramFolder();
// Folder + separator + "kadrix.ini"; the folder already ends in a separator, so the doubled
// separator stays in the path, as the file system accepts it.
QString IniPathFor(const QString& programFolder);
// Folder + separator + "Kadrix.dat", built the same way.
QString DefaultCataloguePath(const QString& programFolder);

// The folders of the settings file and of the default catalogue. A portable program's end in the
// native separator (so its paths hold the doubled separator it has always shown); an installed
// program's, in the user's folders, end without one.
struct ProgramFolders {
    QString Settings;
    QString Data;
    bool Installed = false;
};

// Portable (both in `programFolder`) unless the program runs from its install folder
// `installFolder`, or from a folder it cannot write that holds no "kadrix.ini": then installed,
// with the settings in `userSettingsFolder` and the default catalogue in `userDataFolder`, both
// created when missing. Folders are compared as the file system resolves them.
ProgramFolders ChooseProgramFolders(const QString& programFolder, const QString& installFolder,
                                    const QString& userSettingsFolder, const QString& userDataFolder);

// Makes sure HOME names the user's home folder, taking it from the user database when HOME is
// unset or empty; false when there is none to take (an installed program then has no folders).
bool UseHomeFolder();

// The choice for the running program: its own folder against `installFolder`, with the
// application's configuration and data locations as the user's folders.
ProgramFolders StartUpFolders(const QString& installFolder);

} // namespace kadrix
