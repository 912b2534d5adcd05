#pragma once
// What the channel operations' files share: the store, the log module and the translations.

#include "TVCChannelDataAPI.h"
#include "log-setup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

namespace ChannelData::operations {

inline constexpr char kModule[] = "Channels";

inline TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

inline QString tr(const char *key)
{
    return QCoreApplication::translate("Channels", key);
}

// The error line of a main-window call that could not be made or was refused.
inline void logCallError(const char *slot)
{
    TVC_ERROR(kModule, "Channels :%s ", (QByteArray("error :") + slot).constData());
}

} // namespace ChannelData::operations
