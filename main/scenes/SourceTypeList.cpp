#include "SourceTypeList.h"

#include "source-type-ids.h"

#include <QIcon>
#include <QPushButton>
#include <QVariant>

#include <obs.h>

#include <cstring>
#include <set>
#include <string>

const char *const kMonitorRegionMenuId = "monitor_region_menu";

namespace {

// The menu's groups; Windows ids go through the program's id table.
const std::vector<std::vector<const char *>> &groupIds()
{
    static const std::vector<std::vector<const char *>> groups = {
        {kMonitorRegionMenuId, tvc_linux_source_id("monitor_capture"), tvc_linux_source_id("window_capture"),
         "game_capture"},
        {"dshow_input", tvc_linux_source_id("wasapi_input_capture"), tvc_linux_source_id("wasapi_output_capture"),
         "ndi_source"},
        {"image_source", "color_source_v3", "slideshow", "ffmpeg_source", tvc_linux_source_id("text_gdiplus"),
         "browser_source"},
        {"talvo_bgm_source", "talvo_sticker_source", "talvo_sticker_reaction", "talvo_text_template_source",
         "talvo_chat_source", "talvo_timer_source", "talvo_audio_visualizer_source"},
        {"scene"},
    };
    return groups;
}

// The icon property of the main window for a libobs icon type.
const char *iconProperty(obs_icon_type type)
{
    switch (type) {
    case OBS_ICON_TYPE_IMAGE:
        return "imageIcon";
    case OBS_ICON_TYPE_COLOR:
        return "colorIcon";
    case OBS_ICON_TYPE_SLIDESHOW:
        return "slideshowIcon";
    case OBS_ICON_TYPE_AUDIO_INPUT:
        return "audioInputIcon";
    case OBS_ICON_TYPE_AUDIO_OUTPUT:
        return "audioOutputIcon";
    case OBS_ICON_TYPE_DESKTOP_CAPTURE:
        return "desktopCapIcon";
    case OBS_ICON_TYPE_WINDOW_CAPTURE:
        return "windowCapIcon";
    case OBS_ICON_TYPE_GAME_CAPTURE:
        return "gameCapIcon";
    case OBS_ICON_TYPE_CAMERA:
        return "cameraIcon";
    case OBS_ICON_TYPE_TEXT:
        return "textIcon";
    case OBS_ICON_TYPE_MEDIA:
        return "mediaIcon";
    case OBS_ICON_TYPE_BROWSER:
        return "browserIcon";
    default:
        return "defaultIcon";
    }
}

} // namespace

void GetSourceTypeList(QList<QStringList> &groups, QStringList &others, QMap<QString, int> &typeMap)
{
    std::set<std::string> offered;
    const char *id = nullptr;
    for (size_t i = 0; obs_enum_input_types(i, &id); ++i) {
        const uint32_t caps = obs_get_source_output_flags(id);
        if (caps & (OBS_SOURCE_DEPRECATED | OBS_SOURCE_CAP_DISABLED))
            continue;
        const QString key = QString::fromUtf8(id);
        if (typeMap.contains(key)) {
            typeMap[key] = 1;
            continue;
        }
        offered.insert(id);
    }

    std::set<std::string> grouped;
    for (const std::vector<const char *> &ids : groupIds()) {
        QStringList group;
        for (const char *entry : ids) {
            grouped.insert(entry);
            const bool always = strcmp(entry, kMonitorRegionMenuId) == 0 || strcmp(entry, "scene") == 0;
            if (always || offered.count(entry))
                group << QString::fromUtf8(entry);
        }
        if (!group.isEmpty())
            groups << group;
    }
    for (const std::string &entry : offered) {
        if (!grouped.count(entry) && entry != "group")
            others << QString::fromStdString(entry);
    }
}

QWidget *CreateSourceMenuItemWidget(QObject *receiver, const QString &id, const QString &text, const QSize &iconSize)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QStringLiteral("sourceMenuItem"));
    button->setProperty("sourceId", id);
    button->setFlat(true);
    button->setIconSize(iconSize);
    const QByteArray utf8 = id.toUtf8();
    const char *property = id == QLatin1String("scene")   ? "sceneIcon"
                           : id == QLatin1String("group") ? "groupIcon"
                                                          : iconProperty(obs_source_get_icon_type(utf8.constData()));
    if (receiver) {
        const QVariant icon = receiver->property(property);
        if (icon.canConvert<QIcon>())
            button->setIcon(icon.value<QIcon>());
    }
    return button;
}
