#pragma once
// Where the program keeps its files: the settings file and the default catalogue live in the
// program's folder.
#include <QString>

namespace kadrix {

// The folder of the running executable, ending in the native separator.
QString ProgramFolder();
// Folder + separator + "kadrix.ini"; the folder already ends in a separator, so the doubled
// separator stays in the path, as the file system accepts it.
QString IniPathFor(const QString& programFolder);
// Folder + separator + "Kadrix.dat", built the same way.
QString DefaultCataloguePath(const QString& programFolder);

} // namespace kadrix
