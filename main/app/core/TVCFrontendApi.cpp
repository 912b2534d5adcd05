#include "TVCFrontendApi.h"

namespace {

TVCFrontendApi::Maker &maker()
{
    static TVCFrontendApi::Maker registered = nullptr;
    return registered;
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
