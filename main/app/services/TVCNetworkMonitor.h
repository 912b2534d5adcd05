#pragma once
// Tells the program whether the machine has Internet connectivity and announces every change on
// the main thread.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

namespace tvc::platform {
class ConnectivityWatcher;
}

class TVCNetworkMonitor;

// The subscribed receiver of connectivity changes; reference-counted, it forwards each new state
// to the monitor's thread.
class CNetWorkEvent final {
public:
    explicit CNetWorkEvent(TVCNetworkMonitor *monitor);
    CNetWorkEvent(const CNetWorkEvent &) = delete;
    CNetWorkEvent &operator=(const CNetWorkEvent &) = delete;

    unsigned long AddRef();
    unsigned long Release();
    void ConnectivityChanged(quint32 newConnectivity);

private:
    ~CNetWorkEvent() = default;

    std::atomic<qint32> refCount{1};
    std::atomic<qint32> lastState{0}; // 0 none yet, 1 connected, 2 disconnected
    QPointer<TVCNetworkMonitor> monitor;
};

class TVCNetworkMonitor : public QObject {
    Q_OBJECT

public:
    explicit TVCNetworkMonitor(QObject *parent = nullptr);
    ~TVCNetworkMonitor() override;

    static TVCNetworkMonitor *Instance();

    // Subscribes to the connectivity changes and reads the current state; on a failure clears
    // everything and returns false, and the monitor then reports no Internet.
    bool Init();
    void Clear();
    bool IsInternetAvailable() const;

    // The connectivity test: an IPv4 or IPv6 Internet bit.
    static bool IsConnected(quint32 connectivity) { return (connectivity & 0x440) != 0; }

signals:
    void OnNetWorkStateChanged(bool isConnected);

public slots:
    void OnNotifyNetworkState(bool isConnected);

private:
    std::unique_ptr<tvc::platform::ConnectivityWatcher> networkListManager;
    bool connectionPointContainer = false; // bound
    bool connectionPoint = false;          // subscribed
    CNetWorkEvent *eventSink = nullptr;
    quint32 adviseCookie = 0;
    std::atomic<bool> internetAvailable{true};
};
