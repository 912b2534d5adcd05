/*
 * Looks up two things by a source's icon type: a short icon name and a translated error tip. For a
 * tip, the type comes from libobs by source id, a locale key is chosen from kTips or, for cameras,
 * by cameraKey(), and the application supplies the text. A type without an entry gets the name
 * "default" and an empty tip.
 */
#include "SourceErrorTips.h"

#include "TVCApplication.h"

#include <obs.h>

namespace {

// The code a source reports when what it reads is missing.
constexpr int kNotFound = 2;

// The locale keys for one icon type. The same key in both places means that the error code makes
// no difference; a null one means no tip.
struct TipKeys {
    int iconType;
    const char *notFound;
    const char *other;
};

// By icon type; 3001 and up are the program's own types beyond stock libobs's.
constexpr TipKeys kTips[] = {
    {OBS_ICON_TYPE_IMAGE, "Source.ErrorTips.Image.NotFound", "Source.ErrorTips.Image.Error"},
    {OBS_ICON_TYPE_SLIDESHOW, "Source.ErrorTips.SlidShow.Error", "Source.ErrorTips.SlidShow.Error"},
    {OBS_ICON_TYPE_AUDIO_INPUT, "Source.ErrorTips.Audio.NotFound", "Source.ErrorTips.Audio.Error"},
    {OBS_ICON_TYPE_AUDIO_OUTPUT, "Source.ErrorTips.Audio.NotFound", "Source.ErrorTips.Audio.Error"},
    {OBS_ICON_TYPE_WINDOW_CAPTURE, "Source.ErrorTips.Window.NotFound", "Source.ErrorTips.Window.NotFound"},
    {OBS_ICON_TYPE_GAME_CAPTURE, "Source.ErrorTips.Game.NotFound", "Source.ErrorTips.Game.Error"},
    {OBS_ICON_TYPE_MEDIA, "Source.ErrorTips.Media.NotFound", "Source.ErrorTips.Media.Error"},
    {3001, "Source.ErrorTips.Bgm.Error", "Source.ErrorTips.Bgm.Error"},
    {3005, "Source.ErrorTips.Region.NotFound", nullptr},
    {3006, "Source.ErrorTips.Giphy.NotFound", "Source.ErrorTips.Giphy.Error"},
    {3009, "Source.ErrorTips.TalvoMobile.Error", "Source.ErrorTips.TalvoMobile.Error"},
    {3010, "Source.ErrorTips.TALVOSticker.NotFound", "Source.ErrorTips.TALVOSticker.Error"},
    {3011, "Source.ErrorTips.Timer.NotFound", "Source.ErrorTips.Timer.NotFound"},
};

// Cameras tell more cases apart than the table can hold: 2 and 4 count as not found, 3 as in use,
// and the rest share a general message.
const char *cameraKey(int errorCode)
{
    switch (errorCode) {
    case 2:
    case 4:
        return "Source.ErrorTips.Camera.NotFound";
    case 3:
        return "Source.ErrorTips.Camera.BeUsing";
    default:
        return "Source.ErrorTips.Camera.Error";
    }
}

struct IconName {
    int iconType;
    const char *name;
};

// Names need not be unique: desktop capture and 3005 both use "monitor". They must stay plain
// Latin-1, as SourceIconName() converts them that way.
constexpr IconName kIconNames[] = {
    {OBS_ICON_TYPE_IMAGE, "image"},
    {OBS_ICON_TYPE_COLOR, "color"},
    {OBS_ICON_TYPE_SLIDESHOW, "slideshow"},
    {OBS_ICON_TYPE_AUDIO_INPUT, "audioinput"},
    {OBS_ICON_TYPE_AUDIO_OUTPUT, "audiooutput"},
    {OBS_ICON_TYPE_DESKTOP_CAPTURE, "monitor"},
    {OBS_ICON_TYPE_WINDOW_CAPTURE, "window"},
    {OBS_ICON_TYPE_GAME_CAPTURE, "game"},
    {OBS_ICON_TYPE_CAMERA, "camera"},
    {OBS_ICON_TYPE_TEXT, "text"},
    {OBS_ICON_TYPE_MEDIA, "media"},
    {OBS_ICON_TYPE_BROWSER, "browser"},
    {3001, "bgm"},
    {3002, "ndi"},
    {3003, "textmotion"},
    {3004, "chat"},
    {3005, "monitor"},
    {3006, "giphy"},
    {3007, "audiov"},
    {3008, "virtualbackground"},
    {3009, "talvoMobile"},
    {3010, "talvoSticker"},
    {3011, "timer"},
    {3012, "obscamera"},
    {3013, "appAudio"},
};

} // namespace

QString SourceIconName(int iconType)
{
    for (const IconName &entry : kIconNames) {
        if (entry.iconType == iconType)
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("default");
}

// Call this only for a source that has failed: no code stands for success here, and 0 yields the
// general error tip.
QString GetSourceErrorTip(const char *id, int errorCode)
{
    if (!id)
        return QString();
    const int iconType = static_cast<int>(obs_source_get_icon_type(id));
    const char *key = nullptr;
    // Neither of these two types is in kTips, so this branch is their only way to a tip.
    if (iconType == OBS_ICON_TYPE_CAMERA || iconType == 3012) {
        key = cameraKey(errorCode);
    } else {
        for (const TipKeys &tip : kTips)
            if (tip.iconType == iconType)
                key = errorCode == kNotFound ? tip.notFound : tip.other;
    }
    // Types absent from the table, such as color, text and browser sources, end here with an empty
    // string.
    return key ? TVCApplication::LocaleText(key) : QString();
}
