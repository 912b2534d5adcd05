#include "TVCMotionNetwork.h"

#include "tracelog.h"

TVCMotionNetwork *TVCMotionNetwork::instance()
{
    static TVCMotionNetwork network;
    return &network;
}

void TVCMotionNetwork::downloadList(const QString &categoryFile)
{
    Q_UNUSED(categoryFile)
    tvc_info(false, "main/motion", __FILE__, __LINE__, 0, "motion catalogue download not started: no resource service");
}
