/*
 * Finds a source filter's output pins by type or name, the first match winning, and settles which
 * media type a pin connects with.
 */
#include "Filter.h"

namespace DShow {

HRESULT OutputPin::ConnectionType(OwnedMediaType &type)
{
    // Any failure of GetFormat, not just E_NOTIMPL, leads to the listed types.
    HRESULT hr = GetFormat(type);
    if (SUCCEEDED(hr))
        return hr;
    std::vector<OwnedMediaType> types;
    hr = EnumMediaTypes(types);
    if (FAILED(hr))
        return hr;
    if (types.empty())
        return VFW_E_NOT_FOUND;
    type = types.front();
    return S_OK;
}

OutputPin *SourceFilter::FindPin(const GUID &major, PinKind kind)
{
    for (OutputPin *pin : Pins()) {
        if (pin->Kind() == kind && pin->MajorType() == major)
            return pin;
    }
    return nullptr;
}

OutputPin *SourceFilter::FindPinByName(const std::string &name)
{
    for (OutputPin *pin : Pins()) {
        if (pin->Name() == name)
            return pin;
    }
    return nullptr;
}

} // namespace DShow
