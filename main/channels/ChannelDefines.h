#pragma once
// The enumerations of a channel record and of the store's two state machines, registered with
// Qt's meta-type system under their short names so that they travel in queued signals, in
// variants and in the cache file's data stream.

#include <QDataStream>
#include <QMetaType>
#include <QVariant>

#include <functional>

namespace ChannelData {

enum ChannelDataType { NoType = 0, PlatformChannel = 1, RtmpChannel = 3 };

enum ChannelStatus {
    Error = 0,
    LoginError = 1,
    EmptyChannel = 2,
    ChannelInitError = 3,
    InvalidChannel = 4,
    Expired = 5,
    UnInitialized = 6,
    Valid = 7,
    ExpiredOther = 8
};

enum ChannelUserStatus { Disabled = 0, Enabled = 1 };

enum LiveState {
    ReadyState = 0,
    BroadcastGo = 1,
    CanBroadcastState = 2,
    StreamStarting = 3,
    StreamStarted = 4,
    StopBroadcastGo = 5,
    CanBroadcastStop = 6,
    StreamStopping = 7,
    StreamStopped = 8,
    StreamEnd = 9
};

enum RecordState {
    RecordReady = 0,
    CanRecord = 1,
    RecordStarting = 2,
    RecordStarted = 3,
    RecordStopGo = 4,
    RecordStopping = 5,
    RecordStopped = 6
};

// What the store's transaction map says is running.
enum CMDTypeValue { NoneCMD = 0, AddChannelCMD = 1, RefreshChannelsCMD = 2 };

// A queued task of the transaction map.
using TaskFun = std::function<void(const QVariant &)>;

// Registers the types above and their 32-bit data-stream forms; safe to call more than once.
void registerChannelMetaTypes();

} // namespace ChannelData

// Q_DECLARE_METATYPE would name the types with their namespace; the cache file and the queued
// connections know them by the short names.
#define TVC_DECLARE_CHANNEL_METATYPE(TYPE, NAME)                                                   \
    template<> struct QMetaTypeId<TYPE> {                                                          \
        enum { Defined = 1 };                                                                      \
        static int qt_metatype_id()                                                                \
        {                                                                                          \
            static QBasicAtomicInt metatype_id = Q_BASIC_ATOMIC_INITIALIZER(0);                    \
            if (const int id = metatype_id.loadAcquire())                                          \
                return id;                                                                         \
            const int newId = qRegisterMetaType<TYPE>(NAME, reinterpret_cast<TYPE *>(quintptr(-1))); \
            metatype_id.storeRelease(newId);                                                       \
            return newId;                                                                          \
        }                                                                                          \
    };

TVC_DECLARE_CHANNEL_METATYPE(ChannelData::ChannelDataType, "ChannelDataType")
TVC_DECLARE_CHANNEL_METATYPE(ChannelData::ChannelStatus, "ChannelStatus")
TVC_DECLARE_CHANNEL_METATYPE(ChannelData::ChannelUserStatus, "ChannelUserStatus")
TVC_DECLARE_CHANNEL_METATYPE(ChannelData::LiveState, "LiveState")
TVC_DECLARE_CHANNEL_METATYPE(ChannelData::RecordState, "RecordState")
TVC_DECLARE_CHANNEL_METATYPE(ChannelData::CMDTypeValue, "CMDTypeValue")
TVC_DECLARE_CHANNEL_METATYPE(ChannelData::TaskFun, "TaskFun")
