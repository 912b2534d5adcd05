#pragma once
// The platform kinds that the service folders above the coordinator register: how a channel of
// that service type gets its platform object, and which live-info dialog its channel name opens.
// Custom RTMP is the coordinator's own and needs no entry.

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;
class TVCPlatformBase;

struct TVCPlatformKind {
    // The service type (1 Twitch ... 8 shopping-live) and the channel name of its records.
    int type = -1;
    QString channelName;
    // A new platform object; the coordinator owns it.
    std::function<TVCPlatformBase *()> build;
    // Runs the kind's live-info dialog for the channel modally: 1 accepted, 0 otherwise.
    std::function<int(const QString &uuid, const QVariantMap &record, QWidget *parent)> showLiveInfo;
};

namespace TVCPlatformKinds {
// A later kind of the same type replaces the earlier one.
void add(const TVCPlatformKind &kind);
// Null when no folder registered the type or the name (names compared with case).
const TVCPlatformKind *byType(int type);
const TVCPlatformKind *byChannelName(const QString &channelName);
} // namespace TVCPlatformKinds

// A service folder's registration, as a static object of its platform's source.
struct TVCPlatformKindRegistrar {
    explicit TVCPlatformKindRegistrar(const TVCPlatformKind &kind) { TVCPlatformKinds::add(kind); }
};
