#pragma once
// The platforms' names as the channels, the resolution guide, the side bar and the launch wizard
// show them: the default list and its order, the translated name, a name guessed from a user's
// text, and the platform's picture among the program's images.

#include "libcommonutil_global.h"

#include <QString>
#include <QStringList>

namespace ChannelData {

// The picture in ":/images" named prefix + platform name (spaces dropped) + suffix.
LIBCOMMONUTIL_API QString getPlatformImageFromName(const QString &platformName, const QString &prefix,
                                                   const QString &suffix);
LIBCOMMONUTIL_API QStringList getDefaultPlatforms();
LIBCOMMONUTIL_API QString translatePlatformName(const QString &platformName);
// The known platform whose name equals name with spaces and case ignored; else name itself
// (keepName) or "Custom RTMP".
LIBCOMMONUTIL_API QString guessPlatformName(const QString &name, bool keepName);
LIBCOMMONUTIL_API bool isPlatformOrderLessThan(const QString &a, const QString &b);
LIBCOMMONUTIL_API bool isSimplifiedEqual(const QString &a, const QString &b);
// Lower case without the characters that are no word characters.
LIBCOMMONUTIL_API QString simplifiedString(const QString &text);

} // namespace ChannelData
