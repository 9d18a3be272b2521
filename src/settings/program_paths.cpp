#include "settings/program_paths.h"

#include <QCoreApplication>
#include <QDir>

namespace kadrix {

QString ProgramFolder()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator();
}

QString IniPathFor(const QString& programFolder)
{
    return programFolder + QDir::separator() + QStringLiteral("kadrix.ini");
}

QString DefaultCataloguePath(const QString& programFolder)
{
    return programFolder + QDir::separator() + QStringLiteral("Kadrix.dat");
}

} // namespace kadrix
