#pragma once
// Storage in which one QObject after another is made at the same address, as the allocator may
// do with a freed object's memory; the object there at the end is destroyed with the storage,
// so a failed check leaves no stale entry in the live-object record.

#include <QObject>

#include <new>

namespace tvc::test {

struct ReusedObjectStorage {
    alignas(QObject) unsigned char bytes[sizeof(QObject)];
    QObject *object = nullptr;

    ReusedObjectStorage() = default;
    ReusedObjectStorage(const ReusedObjectStorage &) = delete;
    ReusedObjectStorage &operator=(const ReusedObjectStorage &) = delete;
    ~ReusedObjectStorage() { destroy(); }

    // Destroys the object there, if any, and makes a new one in its place.
    QObject *make()
    {
        destroy();
        object = new (bytes) QObject;
        return object;
    }
    void destroy()
    {
        if (object)
            object->~QObject();
        object = nullptr;
    }
};

} // namespace tvc::test
