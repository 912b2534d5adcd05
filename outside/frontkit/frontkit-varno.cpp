#include "frontkit-varno.h"

#include "frontkit-callbacks.h"

int tvc_is_varno_blacklist(const QString &name, int type)
{
    // The studio's object answers from the remote configuration's lists.
    tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks();
    if (!callbacks)
        return 0;
    const tvc_blacklist_type found = callbacks->tvc_is_varno_blacklist(name, tvc_blacklist_type(type));
    return found == TVC_BLACKLIST_NONE ? 0 : int(found);
}
