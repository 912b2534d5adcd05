#pragma once
// What the channel store sends to the launcher over the launcher link.

#include <QVariantMap>

// Sends the map as a JSON object with the message type while the launcher link is connected;
// otherwise does nothing.
void sendChannelInfoToLauncher(const QVariantMap &info, int messageType);
