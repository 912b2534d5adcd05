// The icon of a source type: the style sheet fills the icon properties, the source type declares
// its icon type to libobs.
#include "TVCBasic.h"

#include <obs.h>

#include <cstring>

// The result comes in two steps: first the icon type libobs reports for the id, then the id itself
// for types without a case. The cast to int lets the switch hold numbers that are not enumerators
// of libobs.
QIcon TVCBasic::GetSourceIcon(const char *id) const
{
    // Icon types from 3001 on are declared by this system's own source types.
    switch (static_cast<int>(obs_source_get_icon_type(id))) {
    case OBS_ICON_TYPE_IMAGE:
        return GetImageIcon();
    case OBS_ICON_TYPE_COLOR:
        return GetColorIcon();
    case OBS_ICON_TYPE_SLIDESHOW:
        return GetSlideshowIcon();
    case OBS_ICON_TYPE_AUDIO_INPUT:
        return GetAudioInputIcon();
    case OBS_ICON_TYPE_AUDIO_OUTPUT:
        return GetAudioOutputIcon();
    case OBS_ICON_TYPE_DESKTOP_CAPTURE:
    // Shares the desktop capture icon with the libobs type above.
    case 3005:
        return GetDesktopCapIcon();
    case OBS_ICON_TYPE_WINDOW_CAPTURE:
        return GetWindowCapIcon();
    case OBS_ICON_TYPE_GAME_CAPTURE:
        return GetGameCapIcon();
    case OBS_ICON_TYPE_CAMERA:
        return GetCameraIcon();
    case OBS_ICON_TYPE_TEXT:
        return GetTextIcon();
    case OBS_ICON_TYPE_MEDIA:
        return GetMediaIcon();
    case OBS_ICON_TYPE_BROWSER:
        return GetBrowserIcon();
    case 3001:
        return GetBgmIcon();
    case 3002:
        return GetNdiIcon();
    case 3003:
        return GetTextMotionIcon();
    case 3004:
        return GetChatIcon();
    case 3006:
        return GetStickerIcon();
    case 3007:
        return GetAudiovIcon();
    case 3008:
        return GetVirtualBackgroundIcon();
    case 3009:
        return GetTalvoMobileIcon();
    case 3010:
        return GetTalvoStickerIcon();
    case 3011:
        return GetTimerIcon();
    case 3013:
        return GetAppAudioIcon();
    // Leaves the switch and not the function, so the tests by id below still get their turn. Type
    // 3012, for example, has no case and arrives here.
    default:
        break;
    }
    // Scenes and groups are told apart by their ids, and just when no case above matched. A null
    // id skips both comparisons and gets the default icon.
    if (id && std::strcmp(id, "scene") == 0)
        return GetSceneIcon();
    if (id && std::strcmp(id, "group") == 0)
        return GetGroupIcon();
    return GetDefaultIcon();
}
