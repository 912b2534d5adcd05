#include "frontkit-varno.h"

int tvc_is_varno_blacklist(const QString &name, int type)
{
    Q_UNUSED(name)
    Q_UNUSED(type)
    return 0;
}
