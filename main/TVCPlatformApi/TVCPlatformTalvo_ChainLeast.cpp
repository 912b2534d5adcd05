// least form until talvo lands: the live service's steps hand straight back to the coordinator.
#include "TVCPlatformApi.h"
#include "TVCPlatformTalvo.h"

// Passes on the last platform's result unchanged. No broadcast is registered with the service, so
// videoSeq and publishUrl keep their values.
void TVCPlatformTalvo::onPrepareLive(bool value)
{
    TVCPlatformApi::instance()->prepareLiveCallback(value);
}

void TVCPlatformTalvo::onLiveStarted(bool value)
{
    TVCPlatformApi::instance()->onLiveStartedByAll(value);
}

// No answer is awaited: the coordinator is called before this returns.
void TVCPlatformTalvo::onPrepareFinish()
{
    TVCPlatformApi::instance()->prepareFinishToStop();
}

void TVCPlatformTalvo::onLiveStopped()
{
    TVCPlatformApi::instance()->liveStoppedToEnded();
}

void TVCPlatformTalvo::onLiveEnded()
{
    TVCPlatformApi::instance()->resetToNormal();
}

// The platform goes along so that the coordinator knows whose activation ended; a false result is
// reported too.
void TVCPlatformTalvo::onActive(TVCPlatformBase *platform, bool value)
{
    TVCPlatformApi::instance()->reportChannelActivated(platform, value);
}

void TVCPlatformTalvo::onInactive(TVCPlatformBase *platform, bool value)
{
    TVCPlatformApi::instance()->reportChannelDeactivated(platform, value);
}
