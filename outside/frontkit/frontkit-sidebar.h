#pragma once
// The frontend library's side-bar features: the feature ids whose text names are the side-bar
// buttons' object names and the global configuration sections of their "showMode", and the
// record of one side-bar button that plug-ins get. No name here clashes with stock libobs.

#include "frontkit_global.h"

#include <QObject>
#include <QString>

namespace WindowConfigEnum {
Q_NAMESPACE_EXPORT(FRONTKIT_API)

enum FeatureId {
    BeautyConfig = 1,
    GiphyStickersConfig = 2,
    BgmConfig = 3,
    LivingMsgView = 4,
    ChatConfig = 5,
    WifiHelperConfig = 6,
    VirtualbackgroundConfig = 7,
    TalvoStickersConfig = 8,
    VirtualCameraConfig = 9,
    DrawPenConfig = 10,
};
Q_ENUM_NS(FeatureId)

// The text name of an id; empty for an id without one.
FRONTKIT_API QString featureName(int id);
} // namespace WindowConfigEnum

// One feature button of the main frame's side bar.
struct SideBarItemInfo {
    QString toolTip;
    int id = 0;
    bool showMode = false;
};
