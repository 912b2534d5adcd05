#pragma once
// Calls into operations that later parts of the studio add to the main window: a method is
// invoked by its signature only when the receiver has it, so that views not built yet are skipped.

#include <QByteArray>
#include <QMetaObject>
#include <QObject>

// False when the receiver has no method of that signature (or the invocation fails).
template<typename... Args>
bool tvc_invoke_if_present(QObject *receiver, const char *signature, Qt::ConnectionType type, Args... args)
{
    const QByteArray normalized = QMetaObject::normalizedSignature(signature);
    if (!receiver || receiver->metaObject()->indexOfMethod(normalized.constData()) < 0)
        return false;
    const QByteArray name = normalized.left(normalized.indexOf('('));
    return QMetaObject::invokeMethod(receiver, name.constData(), type, args...);
}
