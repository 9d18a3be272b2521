#include "import/film_import.h"

namespace kadrix {

int FieldNamedBy(const QString&)
{
    return kNotLoaded;
}

QList<int> MapColumns(const QStringList& header)
{
    return QList<int>(header.size(), kNotLoaded);
}

bool LooksLikeHeader(const QStringList&)
{
    return false;
}

TImportPlan PlanImport(const QList<QStringList>&, const TImportOptions&, const TCatalogueRows&)
{
    return {};
}

} // namespace kadrix
