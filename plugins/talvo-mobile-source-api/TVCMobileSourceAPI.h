#pragma once
// The interface of the mobile source API plug-in and the source records it keeps, shared by the
// plug-in and the mobile source.

#include "MobileSourceTypes.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QtPlugin>

#include <functional>

// One mobile source. Output modes in the phone's numbering: 0 audio and video, 1 audio only,
// 2 video only. The plug-in changes rtmpUrls, phoneNames and the QR fields on its own thread;
// read them through snapshot() or the copying getters, which take the record's lock.
class SourceUpdateObject {
public:
    SourceUpdateObject() = default;
    SourceUpdateObject(const SourceUpdateObject &other) { copyFields(other); }
    SourceUpdateObject &operator=(const SourceUpdateObject &other)
    {
        if (this != &other) {
            const SourceUpdateObject copy(other);
            QMutexLocker lock(&fieldsLock);
            assignFields(copy);
        }
        return *this;
    }
    virtual ~SourceUpdateObject() = default;

    virtual void updateOutputMode(int mode)
    {
        QMutexLocker lock(&fieldsLock);
        outputMode = mode;
    }

    // A plain copy of every field, taken under the record's lock.
    SourceUpdateObject snapshot() const { return SourceUpdateObject(*this); }
    QMap<QString, QString> phoneNamesCopy() const
    {
        QMutexLocker lock(&fieldsLock);
        return phoneNames;
    }
    QSet<QString> rtmpUrlsCopy() const
    {
        QMutexLocker lock(&fieldsLock);
        return rtmpUrls;
    }

    QString key;
    quint16 rtmpPort = 1935;
    void *userData = nullptr;
    QString connectionType;
    int outputMode = 0;
    QSet<QString> rtmpUrls;
    QMap<QString, QString> phoneNames;
    QByteArray qrData;
    QImage qrImage;

    mutable QMutex fieldsLock;

private:
    void copyFields(const SourceUpdateObject &other)
    {
        QMutexLocker lock(&other.fieldsLock);
        assignFields(other);
    }
    void assignFields(const SourceUpdateObject &other)
    {
        key = other.key;
        rtmpPort = other.rtmpPort;
        userData = other.userData;
        connectionType = other.connectionType;
        outputMode = other.outputMode;
        rtmpUrls = other.rtmpUrls;
        phoneNames = other.phoneNames;
        qrData = other.qrData;
        qrImage = other.qrImage;
    }
};

using SourceUpdatePtr = QSharedPointer<SourceUpdateObject>;
using MobileUserCallback = std::function<void(void *userData)>;
using MobileUserAddressCallback = std::function<void(void *userData, QString address)>;
using MobileNetworkCallback = std::function<void()>;

// A phone asks to pair with a source: the user answers whether it may. deviceName is the phone's
// own word for itself (empty when it gave none), address the one it connects from.
struct MobilePairingQuestion {
    quint64 id = 0;
    void *userData = nullptr;
    QString deviceName;
    QString address;
};
using MobilePairingAsker = std::function<void(const MobilePairingQuestion &question)>;
using MobilePairingWithdrawer = std::function<void(quint64 id)>;

// Every operation may be called from any thread; a missing key is never an error. The callbacks
// serve every source, run on the controller's thread and get the record's userData.
class TVCMobileSourceAPI {
public:
    virtual ~TVCMobileSourceAPI() = default;
    virtual SourceUpdatePtr createSourceData(SourceUpdateObject &source) = 0;
    virtual SourceUpdatePtr getSourceData(const UniqueIDType &key) = 0;
    virtual void removeSourceData(const UniqueIDType &key) = 0;
    // Closes the phone connections of the source's control server and frees its RTMP server.
    virtual void clearClients(const UniqueIDType &key) = 0;
    // held: the phone at address took the source's RTMP server; otherwise it is free again.
    virtual void holdServer(const UniqueIDType &key, bool held, const AddressIdType &address) = 0;
    virtual void setOutputMode(const UniqueIDType &key, int mode) = 0;
    virtual QByteArray getQrData(const UniqueIDType &key) = 0;
    virtual QImage getQrImage(const UniqueIDType &key) = 0;
    virtual QImage refreshQrImage(const UniqueIDType &key) = 0;
    virtual void setConnectedCallback(MobileUserCallback callback) = 0;
    virtual void setDeviceInfoUpdatedCallback(MobileUserCallback callback) = 0;
    virtual void setDisconnectedCallback(MobileUserCallback callback) = 0;
    virtual void setPhoneRemovedWithAddressCallback(MobileUserAddressCallback callback) = 0;
    virtual void setPhoneRemovedCallback(MobileUserCallback callback) = 0;
    virtual void setNetworkChangedCallback(MobileNetworkCallback callback) = 0;
    // Whether a publisher or player from address may have the source's stream: only the phone
    // paired with this source's control server, while its control connection is open.
    virtual bool mayPublish(const UniqueIDType &key, const AddressIdType &address) = 0;
    // Who asks the user when a phone wants to pair; without one, no phone pairs. ask and withdraw
    // run on the plug-in's own thread; withdraw closes a question that is no longer open (the
    // phone left, or its time ran out, which refuses the phone).
    virtual void setPairingAsker(MobilePairingAsker ask, MobilePairingWithdrawer withdraw) = 0;
    // The user's answer to question id; any thread.
    virtual void answerPairing(quint64 id, bool allow) = 0;
};

#define TVCMobileSourceAPI_iid "MobileSourceAPI"
Q_DECLARE_INTERFACE(TVCMobileSourceAPI, TVCMobileSourceAPI_iid)
