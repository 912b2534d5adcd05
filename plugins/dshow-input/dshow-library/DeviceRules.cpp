/*
 * Pure text rules with no device access: they rewrite a device path as an instance id, read the
 * maker out of such an id, compare names with their video and audio words removed, and pick a
 * device from a list.
 */
#include "DeviceRules.h"

#include "Text.h"

namespace DShow {

HRESULT DevicePathToInstanceId(const char16_t *path, std::u16string &instanceId)
{
    if (!path)
        return E_POINTER;
    std::u16string id = AsciiUpper(path);
    // Both prefixes are four characters long, hence the fixed erase.
    if (Contains(id, u"\\\\?\\") || Contains(id, u"\\??\\"))
        id.erase(0, 4);
    else
        return E_FAIL;
    // The last '#' starts the interface class part, which an instance id does not have. It is cut
    // before the other '#' become backslashes.
    const size_t last = id.rfind(u'#');
    if (last == std::u16string::npos)
        return E_FAIL;
    id.resize(last);
    for (char16_t &c : id) {
        if (c == u'#')
            c = u'\\';
    }
    instanceId = id;
    return S_OK;
}

bool VendorHasSeparateAudio(const std::u16string &id)
{
    auto vendorAfter = [&id](const char16_t *prefix, std::u16string &vendor) {
        const std::u16string p(prefix);
        // The prefix must open the id, with four more characters behind it. The comparison is
        // case-sensitive, so ids are expected in upper case.
        if (id.compare(0, p.size(), p) != 0 || id.size() < p.size() + 4)
            return false;
        vendor = id.substr(p.size(), 4);
        return true;
    };
    std::u16string vendor;
    if (vendorAfter(u"USB\\VID_", vendor))
        return vendor == u"0FD9" || vendor == u"3842" || vendor == u"0B05";
    if (vendorAfter(u"PCI\\VEN_", vendor)) {
        if (vendor == u"1CD7")
            return true;
        const size_t subsys = id.find(u"SUBSYS_");
        // Eight digits follow the seven characters of "SUBSYS_" and the last four are compared:
        // "SUBSYS_00011CFA" gives "1CFA" at offset 11.
        return subsys != std::u16string::npos && id.size() >= subsys + 7 + 8 && id.compare(subsys + 11, 4, u"1CFA") == 0;
    }
    return false;
}

namespace {

void RemoveAll(std::u16string &text, const char16_t *token)
{
    const std::u16string t(token);
    // Searches from the start after each erase, so a token formed by the removal goes too. The
    // token must not be empty, or the loop would not end.
    for (size_t at = text.find(t); at != std::u16string::npos; at = text.find(t))
        text.erase(at, t.size());
}

} // namespace

bool DeviceNamesMatch(const char16_t *videoName, const char16_t *audioName)
{
    if (!videoName || !audioName)
        return false;
    std::u16string video = AsciiLower(videoName);
    std::u16string audio = AsciiLower(audioName);
    // Longer forms come first, as removing "video" from "(video)" would leave "()". "Grabber
    // (Video) 2" becomes "grabber 2" and so matches "Grabber (Audio) 2".
    for (const char16_t *token : {u"(video) ", u"(video)", u"video ", u"video", u"hdmi", u" / multiview"})
        RemoveAll(video, token);
    for (const char16_t *token : {u"(audio) ", u"(audio)", u"audio ", u"audio"})
        RemoveAll(audio, token);
    return video == audio;
}

int SelectDevice(const std::vector<std::pair<std::u16string, std::u16string>> &devices, const std::u16string &name,
                 const std::u16string &path)
{
    int candidate = -1;
    for (size_t i = 0; i < devices.size(); ++i) {
        const auto &[deviceName, devicePath] = devices[i];
        if (!name.empty() && deviceName != name)
            continue;
        candidate = int(i);
        // Empty paths do not count as equal, so two devices without a path are told apart by name
        // alone.
        if (!devicePath.empty() && !path.empty() && devicePath == path)
            break;
    }
    return candidate;
}

} // namespace DShow
