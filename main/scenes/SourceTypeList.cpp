/*
 * Sorts the input types registered with libobs into two groups of fixed order plus a list of
 * others, and builds the buttons that show them in a menu. The groups come from a catalogue that
 * is built on first use and shared by all the functions here. IsCatalogueSourceType is more than a
 * question: it also marks the entry as registered, and GetSourceTypeList relies on those marks
 * when it writes out the groups after its enumeration. Marks are not taken back, so a type once
 * seen stays listed.
 */
#include "SourceTypeList.h"

#include "obs-ext-source-ids.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVariant>

#include <obs.h>

#include <cstring>
#include <vector>

namespace {

struct CatalogueEntry {
    // The name that fixes the entry's place; it may lack the version suffix of the type actually
    // registered.
    QString id;
    // The registered id that stands for the entry (its latest version).
    QString registered;
    // False until the type has been met; entries still false are left out of the groups.
    bool present = false;
    bool badge = false;
    int animationKind = 0;
};

// The stock group's Windows ids take this system's ids in their places; types without a
// counterpart here (NDI, game capture, browser) are simply never registered.
std::vector<std::vector<CatalogueEntry>> buildCatalogue()
{
    const char *const stock[] = {"dshow_input_obs",       "wasapi_input_capture", "wasapi_output_capture",
                                 "audio_capture",         "ndi_source",           "game_capture",
                                 "talvo_region_source",   "talvo_monitor_capture", "window_capture",
                                 "browser_source",        "ffmpeg_source",        "image_source",
                                 "slideshow",             "color_source",         "text_gdiplus",
                                 "scene"};
    const std::pair<const char *, int> own[] = {
        {"dshow_input", 0},
        {"talvo_mobile", 0},
        {"talvo_text_motion_source", 1},
        {"talvo_chat_source", 1},
        {"talvo_sticker_reaction", 1},
        {"talvo_sticker_source", 1},
        {"talvo_bgm_source", 0},
        {"talvo_audio_visualizer_source", 1},
        {"talvo_background_template_source", 1},
        {"talvo_timer_source", 1},
    };
    // The order of the two arrays is the order in which the types are listed, and the group index
    // follows it: 0 for stock, 1 for own.
    std::vector<std::vector<CatalogueEntry>> groups(2);
    for (const char *id : stock) {
        CatalogueEntry entry;
        entry.id = QString::fromUtf8(tvc_linux_source_id(id));
        // A scene is not an input type, so the enumeration would not report it; it counts as
        // present from the start.
        entry.present = entry.id == QLatin1String("scene");
        groups[0].push_back(entry);
    }
    for (const auto &[id, kind] : own) {
        CatalogueEntry entry;
        entry.id = QString::fromUtf8(id);
        entry.animationKind = kind;
        groups[1].push_back(entry);
    }
    return groups;
}

std::vector<std::vector<CatalogueEntry>> &catalogue()
{
    // Callers get a reference and change the entries in place. The vectors keep their size after
    // this, so pointers from findEntry stay valid.
    static std::vector<std::vector<CatalogueEntry>> groups = buildCatalogue();
    return groups;
}

// Ids compare unversioned: "color_source_v3" holds the place of "color_source". Only offered
// types reach the catalogue, so the version found is the latest.
QString unversioned(const QString &id)
{
    static const QRegularExpression version(QStringLiteral("_v\\d+$"));
    return QString(id).remove(version);
}

// The suffix is stripped on both sides, so a versioned and a plain id find each other whichever
// one the catalogue holds. The first match in catalogue order wins; null means the id is not in
// it.
CatalogueEntry *findEntry(const QString &id)
{
    for (auto &group : catalogue()) {
        for (CatalogueEntry &entry : group) {
            if (entry.id == id || unversioned(entry.id) == unversioned(id))
                return &entry;
        }
    }
    return nullptr;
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
    // Custom, unknown and later icon types all end here, so the result is not null.
    default:
        return "defaultIcon";
    }
}

} // namespace

// The first id that reaches an entry is kept: "color_source_v3" marks "color_source" and is stored
// as its registered id, and later calls change nothing. Pass ids that are really registered, since
// asking alone makes the type appear in the list.
bool IsCatalogueSourceType(const QString &id)
{
    CatalogueEntry *entry = findEntry(id);
    if (entry && !entry->present) {
        entry->present = true;
        entry->registered = id;
    }
    return entry != nullptr;
}

int GetSourceTypeAnimationKind(const QString &id)
{
    const CatalogueEntry *entry = findEntry(id);
    // An id outside the catalogue gives 0, the same as an entry of kind 0.
    return entry ? entry->animationKind : 0;
}

bool GetSourceTypeBadge(const QString &id)
{
    const CatalogueEntry *entry = findEntry(id);
    return entry && entry->badge;
}

// Appends to groups and others without clearing them. specialIds works both ways: its keys are
// types the caller places itself, which are kept out of both lists, and each one found registered
// is set to true.
void GetSourceTypeList(QList<QStringList> &groups, QStringList &others, QMap<QString, bool> &specialIds)
{
    const char *id = nullptr;
    for (size_t i = 0; obs_enum_input_types(i, &id); ++i) {
        if (!id || !*id || (obs_get_source_output_flags(id) & (OBS_SOURCE_DEPRECATED | OBS_SOURCE_CAP_DISABLED)))
            continue;
        const QString key = QString::fromUtf8(id);
        // The match is on the exact id, version suffix included.
        if (specialIds.contains(key)) {
            specialIds[key] = true;
            continue;
        }
        // "group" is an input type, but its callers add it themselves.
        if (!IsCatalogueSourceType(key) && key != QLatin1String("group"))
            others << key;
    }
    // A second pass, because presence is known just after the enumeration; it also gives the
    // catalogue's order instead of the order of registration.
    for (const auto &group : catalogue()) {
        QStringList ids;
        for (const CatalogueEntry &entry : group) {
            // Special ids are tested again, since an earlier call may have marked their entries.
            // An entry with no registered id, such as the scene, is listed under its own.
            if (entry.present && !specialIds.contains(entry.id))
                ids << (entry.registered.isEmpty() ? entry.id : entry.registered);
        }
        // An empty group is dropped, so a position in groups does not tell which group it is.
        if (!ids.isEmpty())
            groups << ids;
    }
}

// The button comes back without a parent, so the caller must give it one or delete it. receiver
// supplies the icons through its properties; if it is null or lacks the property, the icon label
// stays empty.
QWidget *CreateSourceMenuItemWidget(QObject *receiver, const QString &id, const QString &text, const QSize &iconSize)
{
    static const QStringList badged = {"talvo_sticker_reaction",        "talvo_bgm_source",
                                       "talvo_chat_source",             "talvo_text_motion_source",
                                       "talvo_audio_visualizer_source", "talvo_background_template_source",
                                       "talvo_mobile",                  "talvo_timer_source"};
    const bool hasBadge = badged.contains(id);
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("sourcePopupMenuCustomWidget"));
    button->setProperty("sourceId", id);
    button->setProperty("hasBadge", hasBadge);
    button->setMouseTracking(true);

    auto *layout = new QHBoxLayout(button);
    // A push button takes its size hint from its own text and icon, not from the labels inside it,
    // so the layout has to set the minimum size.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *icon = new QLabel(button);
    icon->setObjectName(QStringLiteral("icon"));
    // Kept in a variable so that the bytes outlive the pointer passed to libobs.
    const QByteArray utf8 = id.toUtf8();
    const char *property = id == QLatin1String("scene")   ? "sceneIcon"
                           : id == QLatin1String("group") ? "groupIcon"
                                                          : iconProperty(obs_source_get_icon_type(utf8.constData()));
    if (receiver) {
        const QVariant value = receiver->property(property);
        if (value.canConvert<QIcon>())
            icon->setPixmap(value.value<QIcon>().pixmap(iconSize));
    }
    auto *label = new QLabel(text, button);
    label->setObjectName(QStringLiteral("text"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(icon);
    layout->addWidget(label);
    if (hasBadge) {
        auto *badge = new QLabel(button);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setAlignment(Qt::AlignCenter);
        layout->addWidget(badge);
    }
    // Takes up the spare width, which keeps icon, text and badge together at the left.
    layout->addStretch(1);
    // Mouse tracking is not inherited: without this, moves over the labels would go unreported
    // unless a button is held down.
    for (QLabel *child : button->findChildren<QLabel *>())
        child->setMouseTracking(true);
    return button;
}
