#include "TVCIRender.h"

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
