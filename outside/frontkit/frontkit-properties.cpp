#include "frontkit-properties.h"

#include "frontkit.h"

#include <QDir>
#include <QStandardPaths>

OBSSource tvc_get_source_by_pointer_address(const void *address)
{
    if (!address)
        return OBSSource();
    struct Search {
        const void *address;
        OBSSource found;
    } search{address, OBSSource()};
    // Every source libobs knows, filters and transitions included; the reference is taken under
    // libobs's list lock, so a source being destroyed is not returned.
    obs_enum_all_sources(
        [](void *param, obs_source_t *source) {
            auto *s = static_cast<Search *>(param);
            if (source != s->address)
                return true;
            s->found = OBSSource(source);
            return false;
        },
        &search);
    return search.found;
}

QString tvc_get_relative_config_path(const QString &path)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty() || path.isEmpty())
        return path;
    const QString clean = QDir::cleanPath(path);
    const QString prefix = QDir::cleanPath(base) + QLatin1Char('/');
    return clean.startsWith(prefix) ? clean.mid(prefix.size()) : path;
}
