#include "TVCIRender.h"

#include "TVCRenderEngine.h"

TVCIRender::TVCIRender() = default;

TVCIRender::TVCIRender(const TVCIRender &) {}

TVCIRender::~TVCIRender() = default;

TVCIRender &TVCIRender::operator=(const TVCIRender &)
{
    return *this;
}

bool TVCIRender::EnableFilter(FILTER_TYPE, const std::string &)
{
    return false;
}

std::shared_ptr<TVCIRender> CreateRender(TVCIRenderCallback *callback)
{
    auto engine = std::make_shared<TVCRenderEngine>();
    if (callback)
        engine->SetRenderCallback(callback);
    return engine;
}
