#include "TVCBasic.h"

int TVCBasic::getCheckUpdateResult() const
{
    // least form until the update check lands: no check has run.
    return 0;
}
