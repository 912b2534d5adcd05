/*
 * Holds one process-wide host record, which each registration replaces as a whole.
 */
#include "TVCBgmSources.h"

TVCBgmHost &TVCBgmHost::Get()
{
    static TVCBgmHost host;
    return host;
}

void TVCBgmHost::Register(const TVCBgmHost &host)
{
    Get() = host;
}
