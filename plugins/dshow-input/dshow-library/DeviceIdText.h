#pragma once
// The text a source's settings name a capture device by ("video_device_id", "audio_device_id"):
// the device's name, ':' and its path, each part with '#' written "#22" and ':' written "#3A".
// Header only, so that the camera plug-ins and the camera session read and write it alike
// without linking more than they do. Texts are UTF-8.
//
// Ids stored by older versions stay readable: the camera plug-in wrote the name without escapes
// ("Integrated Camera: Integrated C:/dev/..."), so a text is split at its last ':' (no encoder
// ever left one in a path), and a device lookup also takes an id whose ':' falls elsewhere.

#include <string>

namespace DShow {

namespace DeviceIdDetail {

inline std::string Escape(const std::string &part)
{
    std::string out;
    out.reserve(part.size());
    for (char c : part) {
        if (c == '#')
            out += "#22";
        else if (c == ':')
            out += "#3A";
        else
            out += c;
    }
    return out;
}

// "#3A" and "#22" read back in one pass; any other '#' stays as it is.
inline std::string Unescape(const std::string &part)
{
    std::string out;
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] == '#' && part.compare(i + 1, 2, "3A") == 0) {
            out += ':';
            i += 2;
        } else if (part[i] == '#' && part.compare(i + 1, 2, "22") == 0) {
            out += '#';
            i += 2;
        } else {
            out += part[i];
        }
    }
    return out;
}

} // namespace DeviceIdDetail

inline std::string EncodeDeviceId(const std::string &name, const std::string &path)
{
    return DeviceIdDetail::Escape(name) + ':' + DeviceIdDetail::Escape(path);
}

// False for an empty text or one without ':'.
inline bool DecodeDeviceId(const std::string &id, std::string &name, std::string &path)
{
    const size_t colon = id.rfind(':');
    if (id.empty() || colon == std::string::npos)
        return false;
    name = DeviceIdDetail::Unescape(id.substr(0, colon));
    path = DeviceIdDetail::Unescape(id.substr(colon + 1));
    return true;
}

// How surely id names the device: 3 it is the device's id, 2 the form with the name unescaped
// (older camera plug-ins), 1 a split at another ':' reads as the device, 0 it names another.
inline int DeviceIdMatch(const std::string &id, const std::string &name, const std::string &path)
{
    if (id == EncodeDeviceId(name, path))
        return 3;
    if (id == name + ':' + DeviceIdDetail::Escape(path))
        return 2;
    for (size_t colon = id.find(':'); colon != std::string::npos; colon = id.find(':', colon + 1))
        if (DeviceIdDetail::Unescape(id.substr(0, colon)) == name &&
            DeviceIdDetail::Unescape(id.substr(colon + 1)) == path)
            return 1;
    return 0;
}

// The device of [first, last) that id names most surely (the first of equals); last when none.
// nameOf and pathOf give a device's name and path in UTF-8.
template<class It, class NameOf, class PathOf>
It FindDeviceById(It first, It last, const std::string &id, NameOf nameOf, PathOf pathOf)
{
    It best = last;
    int bestMatch = 0;
    for (It it = first; it != last; ++it) {
        const int match = DeviceIdMatch(id, nameOf(*it), pathOf(*it));
        if (match > bestMatch) {
            best = it;
            bestMatch = match;
        }
    }
    return best;
}

} // namespace DShow
