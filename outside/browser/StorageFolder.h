#pragma once
// The folder name under which the cookie store of a storage key is kept.

#include <QString>

class StorageFolder {
public:
    // Percent-encoded ("." too, blanks kept), so that no key names a folder outside the storage root;
    // a key too long for one folder name gives its SHA-1 in hexadecimal.
    static QString nameOf(const QString &storageKey);
};
