#pragma once
// The go-live coordinator, as far as start-up and the main window use it.

#include <QObject>

class TVCPlatformApi : public QObject {
    Q_OBJECT

public:
    // Created on first use on the calling thread.
    static TVCPlatformApi *instance();
    // Registers the libobs frontend event callback; a second call does nothing.
    void initialize();
    bool isInitialized() const { return m_initialized; }

signals:
    // On while a broadcast is being prepared.
    void enterLivePrepareState(bool isEnterd);

private:
    TVCPlatformApi() = default;
    bool m_initialized = false;
};
