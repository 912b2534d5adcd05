// The platform objects of the channels: service types, building, lookups, and the slots by which
// the channel store keeps them in step.

#include "TVCPlatformApi.h"

#include "TVCChannelDataAPI.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformKinds.h"
#include "TVCPlatformRtmp.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QMutexLocker>
#include <QThread>

namespace {

// Keeps the list of platform objects, builds an object when one is first needed and finds it again
// by uuid, service type, service id or broadcast number. The slots for added, activated,
// deactivated and updated channels read the store's record, check it and go through
// getPlatformById, which finds or builds the object and gives it the record. platformsMutex guards
// the list and is taken again by methods called under it, so it has to be recursive. Lookups
// return plain pointers; onRemoveChannel and onClearChannel delete the objects that are neither
// singletons nor marked keepObject.
const char *kModule = "PlatformService";
const char *kPrepare = "prepare status: ";

// The two fields of a channel record that checks and log lines need. Missing fields give type 0
// and an empty name. name owns its bytes, so name.constData() is valid as long as the RecordText
// lives.
struct RecordText {
    explicit RecordText(const QVariantMap &info)
        : type(info.value(channel_data::g_data_type).toInt()),
          name(info.value(channel_data::g_channelName).toString().toUtf8())
    {
    }
    int type;
    QByteArray name;
};

} // namespace

// Returns a copy, so callers can loop over it without holding the mutex; the platforms themselves
// are not copied and stay owned by the list.
QList<TVCPlatformBase *> TVCPlatformApi::getActivePlatforms() const
{
    QMutexLocker locker(&platformsMutex);
    // When m_activePlatforms has entries it alone is searched, even if none of them turns out to
    // be active; the full list is the source just when it is empty.
    if (!m_activePlatforms.isEmpty()) {
        QList<TVCPlatformBase *> active;
        for (TVCPlatformBase *platform : m_activePlatforms)
            if (platform->isActive)
                active.append(platform);
        return active;
    }
    QList<TVCPlatformBase *> active;
    for (TVCPlatformBase *platform : platforms)
        if (platform->isActive)
            active.append(platform);
    return active;
}

// 0 is the type of custom RTMP and also the answer for an empty or unmatched record. The return
// value does not tell these apart, so the last two are logged as errors.
int TVCPlatformApi::getServiceType(const QVariantMap &info) const
{
    if (info.isEmpty()) {
        TVC_ERROR(kModule, "TVCPlatformApi::getServiceType info is empty");
        return 0;
    }
    const RecordText record(info);
    if (record.type == ChannelData::PlatformChannel) {
        const QString name = QString::fromUtf8(record.name);
        // Type 0 is left out, as it has its own record type. A platform record whose name equals
        // displayNameOf(2) gives 2; the comparison is exact, including case.
        for (int type = 1; type <= 8; ++type)
            if (name == displayNameOf(type))
                return type;
    } else if (record.type == ChannelData::RtmpChannel) {
        return 0;
    }
    TVC_ERROR(kModule, "TVCPlatformApi::getServiceType unmatched channel type: %d, %s", record.type,
              record.name.constData());
    return 0;
}

// Makes the object and puts it on the list, still without a channel record: getPlatformById fills
// that in, while other callers get it blank. Returns nullptr, with nothing added, for a type that
// has no builder.
TVCPlatformBase *TVCPlatformApi::buildPlatform(int type)
{
    // Custom RTMP is the coordinator's own; the services' platforms come from their folders.
    TVCPlatformBase *platform = nullptr;
    if (type == 0)
        platform = new TVCPlatformRtmp;
    else if (const TVCPlatformKind *kind = TVCPlatformKinds::byType(type); kind && kind->build)
        platform = kind->build();
    if (!platform) {
        TVC_ERROR(kModule, "TVCPlatformApi::buildPlatform.null %d", type);
        return nullptr;
    }
    // An object can be moved only from the thread it lives in, which is the one that has just
    // built it. It is done before the object is on the list, where other threads can find it.
    platform->moveToThread(thread());
    QMutexLocker locker(&platformsMutex);
    platforms.push_back(platform);
    return platform;
}

// Finds the object of a channel or builds it. A non-empty info also replaces the object's record,
// even with findOnly, which merely forbids building. So onAddChannel with a new uuid builds and
// fills an object, while onRemoveChannel, with no info and findOnly, gets nullptr if there is
// none.
TVCPlatformBase *TVCPlatformApi::getPlatformById(const QString &uuid, const QVariantMap &info, bool findOnly)
{
    const int type = info.isEmpty() ? 0 : getServiceType(info);
    TVCPlatformBase *found = nullptr;
    // The store's thread and the main thread both look channels up: the search, the build and
    // the object's record (which names its channel, and which the search reads) are one step, so
    // that a channel never gets two objects and no record is read while it is replaced.
    QMutexLocker locker(&platformsMutex);
    for (TVCPlatformBase *platform : platforms) {
        // A singleton is found by its type even under another uuid; setInitData below then ties it
        // to the new channel instead of a second object being built.
        if (platform->getChannelUUID() == uuid || (platform->isTypeSingleton && platform->getServiceType() == type)) {
            found = platform;
            break;
        }
    }
    if (!found) {
        if (info.isEmpty() || findOnly) {
            // A pure search may come back empty without a word; the warning is for callers that
            // wanted an object but gave no record to build it from.
            if (info.isEmpty() && !findOnly)
                TVC_WARN(kModule, "TVCPlatformApi::getPlatformById.null: %s", uuid.toUtf8().constData());
            return nullptr;
        }
        // Takes platformsMutex a second time in this thread.
        found = buildPlatform(type);
        if (!found) {
            TVC_WARN(kModule, "TVCPlatformApi::getPlatformById.null: %s", uuid.toUtf8().constData());
            return nullptr;
        }
    }
    if (!info.isEmpty())
        found->setInitData(info);
    return found;
}

// Never builds. The broadcast's own platforms come first, so with several objects of one type the
// one in use is preferred. isActive is not looked at: the result may be an inactive platform.
TVCPlatformBase *TVCPlatformApi::getExistingPlatformByType(int type)
{
    for (TVCPlatformBase *platform : qAsConst(m_activePlatforms))
        if (platform->getServiceType() == type)
            return platform;
    QMutexLocker locker(&platformsMutex);
    for (TVCPlatformBase *platform : platforms)
        if (platform->getServiceType() == type)
            return platform;
    return nullptr;
}

TVCPlatformBase *TVCPlatformApi::getPlatformByType(int type, bool build)
{
    // As in getPlatformById: two threads asking for the type build one object.
    QMutexLocker locker(&platformsMutex);
    TVCPlatformBase *platform = getExistingPlatformByType(type);
    // With build false this is a plain search that may return nullptr; with build true nullptr
    // means that the type has no builder.
    return platform || !build ? platform : buildPlatform(type);
}

// Several channels can share a type when it is not a singleton; this returns all their objects,
// active or not, in list order.
QList<TVCPlatformBase *> TVCPlatformApi::getPlatformsByType(int type)
{
    QMutexLocker locker(&platformsMutex);
    QList<TVCPlatformBase *> found;
    for (TVCPlatformBase *platform : platforms)
        if (platform->getServiceType() == type)
            found.append(platform);
    return found;
}

bool TVCPlatformApi::isActivePlatformType(int type)
{
    const QList<TVCPlatformBase *> active = getActivePlatforms();
    return std::any_of(active.cbegin(), active.cend(), [type](TVCPlatformBase *p) { return p->getServiceType() == type; });
}

// Used for chat messages, which name their service by id. Inactive platforms do not count, unlike
// in getPlatformByName.
TVCPlatformBase *TVCPlatformApi::getActivePlatformByName(const QString &serviceId)
{
    for (TVCPlatformBase *platform : getActivePlatforms())
        if (serviceIdOf(platform->getServiceType()) == serviceId)
            return platform;
    return nullptr;
}

TVCPlatformBase *TVCPlatformApi::getPlatformByName(const QString &serviceId)
{
    QMutexLocker locker(&platformsMutex);
    for (TVCPlatformBase *platform : platforms)
        if (serviceIdOf(platform->getServiceType()) == serviceId)
            return platform;
    return nullptr;
}

TVCPlatformBase *TVCPlatformApi::getPlatformBySimulcastSeq(int seq)
{
    // Only the broadcast's platforms carry numbers; a message without one names none of them.
    if (seq < 1)
        return nullptr;
    for (TVCPlatformBase *platform : getActivePlatforms())
        if (platform->simulcastSeq == seq)
            return platform;
    return nullptr;
}

// Compares the uuid alone: unlike getPlatformById it does not accept a singleton by type, build
// anything or touch the record.
TVCPlatformBase *TVCPlatformApi::findPlatformByUuid(const QString &uuid)
{
    QMutexLocker locker(&platformsMutex);
    for (TVCPlatformBase *platform : platforms)
        if (platform->getChannelUUID() == uuid)
            return platform;
    return nullptr;
}

bool TVCPlatformApi::isValidChannel(const QVariantMap &info) const
{
    const RecordText record(info);
    // An empty record is tested separately, as its missing type reads as 0 like any absent number.
    if (!info.isEmpty() && (record.type == ChannelData::PlatformChannel || record.type == ChannelData::RtmpChannel))
        return true;
    TVC_INFO(kModule, "TVCPlatformApi::isValidChannel: false %d %s", record.type, record.name.constData());
    return false;
}

// The list's order decides which object a search finds first and, while m_activePlatforms is
// empty, the order of the active platforms.
void TVCPlatformApi::sortPlatforms()
{
    QMutexLocker locker(&platformsMutex);
    std::vector<TVCPlatformBase *> sorted(platforms.cbegin(), platforms.cend());
    // Stable, so channels with equal display order keep their places: orders 2, 1, 2 become 1, 2,
    // 2 with the two 2s as they were. It needs random access, hence the vector.
    std::stable_sort(sorted.begin(), sorted.end(), [](TVCPlatformBase *a, TVCPlatformBase *b) {
        return a->getChannelDisplayOrder() < b->getChannelDisplayOrder();
    });
    platforms.assign(sorted.cbegin(), sorted.cend());
}

// ---- the channel store's slots

void TVCPlatformApi::onAddChannel(const QString &which)
{
    const QVariantMap info = TVCChannelDataAPI::getInstance()->getChannelInfo(which);
    const QByteArray uuid = which.toUtf8();
    if (info.isEmpty()) {
        TVC_ERROR(kModule, "TVCPlatformApi::onAddChannel.empty: %s", uuid.constData());
        return;
    }
    const RecordText record(info);
    if (isValidChannel(info)) {
        getPlatformById(which, info, false);
        TVC_INFO(kModule, "TVCPlatformApi::onAddChannel: %d %s %s", record.type, record.name.constData(), uuid.constData());
    } else {
        TVC_WARN(kModule, "TVCPlatformApi::onAddChannel.InvalidChannel: %d %s %s", record.type, record.name.constData(),
                 uuid.constData());
    }
}

void TVCPlatformApi::onActive(const QString &which)
{
    // Marks that the store asked for an activation. reportChannelActivated emits its signal only
    // with this mark set.
    activatePending = true;
    const QVariantMap info = TVCChannelDataAPI::getInstance()->getChannelInfo(which);
    const QByteArray uuid = which.toUtf8();
    if (info.isEmpty()) {
        TVC_ERROR(kModule, "TVCPlatformApi::onActive.empty: %s", uuid.constData());
        return;
    }
    if (!isValidChannel(info)) {
        const RecordText record(info);
        TVC_WARN(kModule, "TVCPlatformApi::onActive.InvalidChannel: %d %s %s", record.type, record.name.constData(),
                 uuid.constData());
        return;
    }
    TVCPlatformBase *platform = getPlatformById(which, info, false);
    // An object that is already active just gets the fresh record from the line above and is not
    // activated again.
    if (platform && !platform->isActive)
        platform->onActive();
}

// Mirrors onActive, with deactivatePending as the mark for reportChannelDeactivated.
void TVCPlatformApi::onInactive(const QString &which)
{
    const QByteArray uuid = which.toUtf8();
    TVC_INFO(kModule, "TVCPlatformApi::onInactive: %s", uuid.constData());
    deactivatePending = true;
    const QVariantMap info = TVCChannelDataAPI::getInstance()->getChannelInfo(which);
    if (info.isEmpty()) {
        TVC_ERROR(kModule, "TVCPlatformApi::onInactive.empty: %s", uuid.constData());
        return;
    }
    // May build the object if the channel had none; a platform that is not active is then left as
    // it is.
    TVCPlatformBase *platform = getPlatformById(which, info, false);
    if (platform && platform->isActive) {
        TVC_INFO(kModule, "TVCPlatformApi::onInactive: %p %s", platform, uuid.constData());
        platform->onInactive();
    }
}

void TVCPlatformApi::onUpdateChannel(const QString &which)
{
    const QVariantMap info = TVCChannelDataAPI::getInstance()->getChannelInfo(which);
    const QByteArray uuid = which.toUtf8();
    if (info.isEmpty()) {
        TVC_INFO(kModule, "%s %s empty %s", kPrepare, "TVCPlatformApi::onUpdateChannel", uuid.constData());
        return;
    }
    if (!isValidChannel(info)) {
        const RecordText record(info);
        TVC_INFO(kModule, "%s %s InvalidChannel: %d %s %s", kPrepare, "TVCPlatformApi::onUpdateChannel", record.type,
                 record.name.constData(), uuid.constData());
        return;
    }
    // getPlatformById already replaces the copy and tells the platform once.
    if (TVCPlatformBase *platform = getPlatformById(which, info, false))
        platform->onInitDataChanged();
}

// Takes the channel out of use and deletes its object unless it is to be kept. Any pointer to a
// deleted platform that a caller still holds is invalid afterwards.
void TVCPlatformApi::onRemoveChannel(const QString &which)
{
    const QByteArray uuid = which.toUtf8();
    TVC_INFO(kModule, "TVCPlatformApi::onRemoveChannel: %s", uuid.constData());
    const QVariantMap info = TVCChannelDataAPI::getInstance()->getChannelInfo(which);
    // An empty record is no reason to stop: the store may have dropped it already, and the object
    // is found by its uuid.
    if (!info.isEmpty() && !isValidChannel(info)) {
        const RecordText record(info);
        TVC_WARN(kModule, "TVCPlatformApi::onRemoveChannel.InvalidChannel: %d %s %s", record.type,
                 record.name.constData(), uuid.constData());
        return;
    }
    TVCPlatformBase *platform = getPlatformById(which, {}, true);
    if (!platform)
        return;
    // Cleared before the signal, so a receiver that asks for the active platforms no longer gets
    // this one.
    platform->isActive = false;
    // Sent while the object still exists, since the channel's data is read from it.
    emit channelRemoved(platform->syncChannelInfo());
    if (platform->isTypeSingleton || platform->keepObject)
        return;
    {
        QMutexLocker locker(&platformsMutex);
        // Off the list before it is deleted, so that no lookup can return a pointer to a destroyed
        // object.
        platforms.remove(platform);
    }
    delete platform;
}

// Clears isActive on every listed object but drops only those that are not to be kept. Unlike
// onRemoveChannel it does not emit channelRemoved.
void TVCPlatformApi::onClearChannel()
{
    // Collects the objects to delete, so that no destructor runs while the mutex is held.
    std::list<TVCPlatformBase *> dropped;
    {
        QMutexLocker locker(&platformsMutex);
        for (auto it = platforms.begin(); it != platforms.end();) {
            (*it)->isActive = false;
            if ((*it)->isTypeSingleton || (*it)->keepObject) {
                ++it;
            } else {
                dropped.push_back(*it);
                // erase returns the next position; it itself would be invalid after the removal.
                it = platforms.erase(it);
            }
        }
    }
    for (TVCPlatformBase *platform : dropped)
        delete platform;
}

// Activates the channels that are selected once the store is ready. It takes the same way as a
// later selection, so objects not built yet are built here.
void TVCPlatformApi::doChannelInitialized()
{
    const QMap<QString, QVariantMap> selected = TVCChannelDataAPI::getInstance()->getCurrentSelectedChannels(ChannelData::NoType);
    for (auto it = selected.cbegin(); it != selected.cend(); ++it) {
        if (isValidChannel(it.value())) {
            onActive(it.key());
        } else {
            const RecordText record(it.value());
            TVC_INFO(kModule, "TVCPlatformApi::doChannelInitialized.InvalidChannels: type=%d, name=%s, uuid=%s",
                     record.type, record.name.constData(), it.key().toUtf8().constData());
        }
    }
}

// Passes a platform's result on once per request: the first report clears the mark, and a report
// that no onActive preceded is dropped. Two requests before the first report therefore give one
// signal, carrying the uuid of the platform that reported first.
void TVCPlatformApi::reportChannelActivated(TVCPlatformBase *platform, bool value)
{
    if (!activatePending)
        return;
    activatePending = false;
    emit channelActive(platform->getChannelUUID(), value);
}

void TVCPlatformApi::reportChannelDeactivated(TVCPlatformBase *platform, bool value)
{
    if (!deactivatePending)
        return;
    // Cleared before the signal, so a report caused by one of its receivers is not sent again.
    deactivatePending = false;
    // The web-chat "platform_close" event comes with the chat bridge.
    emit channelDeactive(platform->getChannelUUID(), value);
}
