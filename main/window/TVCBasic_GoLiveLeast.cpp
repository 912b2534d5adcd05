// least form until bbuttons lands: the checks the channel store asks before a broadcast.
#include "TVCBasic.h"

bool TVCBasic::startStreamingCheck()
{
    return true;
}

bool TVCBasic::CheckHevcEncoder()
{
    return true;
}

bool TVCBasic::stopStreamingCheck()
{
    return true;
}
