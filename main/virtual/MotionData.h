#pragma once
// The record of one motion or virtual-background resource: a catalogue item or one of the
// user's own files, with the local paths of its files and their states.

#include <QList>
#include <QMetaType>
#include <QString>

namespace MotionDataType {
enum : int { None = 0, PropertyRecent = 1, VirtualRecent = 2, Talvo = 3, Free = 4, My = 5 };
}
namespace MotionType {
enum : int { None = 0, Motion = 1, Static = 2 };
}
namespace MotionResourceState {
enum : int { NotTried = 0, Ready = 1, Failed = 3, NotAvailable = 4, Downloading = 5 };
}

struct MotionData {
    int dataType = MotionDataType::None;
    int type = MotionType::None;
    int version = -1;
    QString itemId;
    QString title;
    QString resourceUrl;
    QString thumbnailUrl;
    int resourceState = MotionResourceState::NotTried;
    int staticImgState = MotionResourceState::NotTried;
    int foregroundState = MotionResourceState::NotTried;
    int foregroundStaticImgState = MotionResourceState::NotTried;
    int thumbnailState = MotionResourceState::NotTried;
    QString resourcePath;
    QString staticImgPath;
    QString foregroundPath;
    QString foregroundStaticImgPath;
    QString thumbnailPath;
    bool canDelete = false;
};
Q_DECLARE_METATYPE(MotionData)

// "motion" 1, "static" 2, anything else 0.
int motionTypeFromString(const QString &type);
// Same id and the same three background paths.
bool tvc_motion_same_item(const MotionData &a, const MotionData &b);
// "recent" (1, 2), "talvo" (3), "free" (4), "my" (5), else "unknown".
QString tvc_motion_category_name(int dataType);
