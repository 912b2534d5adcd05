#include "TVCFrontendApi.h"

namespace {

TVCFrontendApi::Maker &maker()
{
    static TVCFrontendApi::Maker registered = nullptr;
    return registered;
}

TVCFrontendApi::LiveService &registeredLiveService()
{
    static TVCFrontendApi::LiveService service;
    return service;
}

} // namespace

TVCFrontendApi *TVCFrontendApi::Create(TVCMainWindow *main)
{
    return maker() ? maker()(main) : nullptr;
}

bool TVCFrontendApi::registerMaker(Maker made)
{
    maker() = made;
    return true;
}

void TVCFrontendApi::setLiveService(const LiveSeqSource &liveSeq, const UsageSender &usage)
{
    registeredLiveService() = {liveSeq, usage};
}

const TVCFrontendApi::LiveService &TVCFrontendApi::liveService()
{
    return registeredLiveService();
}
