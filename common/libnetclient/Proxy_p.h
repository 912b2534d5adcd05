#pragma once
// The client thread's object: target of every call queued to that thread and sender of the
// abort signal that running requests listen to.

#include <QObject>
#include <QString>

namespace tvc::http {

class Proxy : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void abort(bool allowAbortCheck, QString error, qlonglong requestId = -1);
    void noWorkers();
};

} // namespace tvc::http
