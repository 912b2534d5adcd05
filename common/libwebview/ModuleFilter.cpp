/*
 * Compares two cleaned paths without regard to letter case, and refuses an empty one, even against
 * another empty one.
 */
#include "ModuleFilter_p.h"

#include <QDir>

namespace tvc::browser {

bool ModuleFilter::accepts(const QString &binaryPath, const QString &wanted)
{
    if (binaryPath.isEmpty() || wanted.isEmpty()) {
        return false;
    }
    return QDir::cleanPath(binaryPath).compare(QDir::cleanPath(wanted), Qt::CaseInsensitive) == 0;
}

} // namespace tvc::browser
