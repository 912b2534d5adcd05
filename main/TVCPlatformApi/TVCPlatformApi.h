#pragma once
// The go-live coordinator, as far as start-up uses it: its creation and initialisation.

#include <QObject>

class TVCPlatformApi : public QObject {
    Q_OBJECT

public:
    // Created on first use on the calling thread.
    static TVCPlatformApi *instance();
    // Registers the libobs frontend event callback; a second call does nothing.
    void initialize();
    bool isInitialized() const { return m_initialized; }

private:
    TVCPlatformApi() = default;
    bool m_initialized = false;
};
