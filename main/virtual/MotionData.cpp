#include "MotionData.h"

namespace {
[[maybe_unused]] const int kMotionDataMetaType = qRegisterMetaType<MotionData>("MotionData");
}

int motionTypeFromString(const QString &type)
{
    if (type == QLatin1String("motion"))
        return MotionType::Motion;
    if (type == QLatin1String("static"))
        return MotionType::Static;
    return MotionType::None;
}

bool tvc_motion_same_item(const MotionData &a, const MotionData &b)
{
    return a.itemId == b.itemId && a.resourcePath == b.resourcePath && a.staticImgPath == b.staticImgPath
           && a.thumbnailPath == b.thumbnailPath;
}

QString tvc_motion_category_name(int dataType)
{
    switch (dataType) {
    case MotionDataType::PropertyRecent:
    case MotionDataType::VirtualRecent: return QStringLiteral("recent");
    case MotionDataType::Talvo: return QStringLiteral("talvo");
    case MotionDataType::Free: return QStringLiteral("free");
    case MotionDataType::My: return QStringLiteral("my");
    default: return QStringLiteral("unknown");
    }
}
