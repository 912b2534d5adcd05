#pragma once
// The process-wide answer to whether the machine can reach the internet, with a signal when
// the answer changes.

#include "libcommonutil_global.h"

#include <QObject>

namespace tvc {

class NetworkStatePrivate;

class LIBCOMMONUTIL_API NetworkState : public QObject {
    Q_OBJECT
    Q_DECLARE_PRIVATE(NetworkState)

public:
    // Made on the first call; it belongs to the thread of that call.
    static NetworkState *instance();

    // True only while the last reported state is connected.
    bool isAvailable() const;

signals:
    // Emitted in the instance's thread after every change of state.
    void stateChanged(bool available);

private:
    NetworkState();
    ~NetworkState() override;
    Q_DISABLE_COPY(NetworkState)
};

} // namespace tvc
