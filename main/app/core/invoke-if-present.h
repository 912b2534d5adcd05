#pragma once
// Calls into operations that later parts of the studio add to the main window: a method is
// invoked by its signature only when the receiver has it, so that views not built yet are skipped.

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

#include <mutex>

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

// A method found by its signature once per class of receiver, for callers on hot paths: finding
// it compares the signature with every method of the class and its bases. As by name, the most
// derived class's method of that signature is the one found. Any thread.
class TVCMethodBySignature {
public:
    explicit TVCMethodBySignature(const char *signature) : m_signature(QMetaObject::normalizedSignature(signature)) {}

    // The receiver's method; invalid when its class has none.
    QMetaMethod of(const QObject *receiver)
    {
        const QMetaObject *meta = receiver->metaObject();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (meta != m_class) {
            m_class = meta;
            m_index = meta->indexOfMethod(m_signature.constData());
        }
        return m_index < 0 ? QMetaMethod() : meta->method(m_index);
    }

private:
    const QByteArray m_signature;
    std::mutex m_mutex;
    const QMetaObject *m_class = nullptr;
    int m_index = -1;
};
