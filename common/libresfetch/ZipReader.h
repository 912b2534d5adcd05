#pragma once
// Reads a zip archive through minizip: lists the entries of its central directory and extracts
// single entries, stored or deflated, checking their sizes and CRC-32. No encryption.

#include "libreszip_global.h"

#include <QList>
#include <QString>

class QIODevice;

class LIBRESZIP_API ZipReader {
public:
    struct Entry {
        QString name; // the stored name, read as UTF-8
        quint16 madeBy = 0;
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 compressedSize = 0;
        quint64 size = 0;
        quint32 externalAttributes = 0;
        // Where minizip finds the entry again: its central directory record and its number.
        quint64 directoryOffset = 0;
        quint64 number = 0;

        bool isDir() const;
        bool isSymLink() const;
        bool isEncrypted() const;
    };

    // Bounds on what an archive may declare, checked when it is opened: a package from the network
    // must not be able to fill the disk or the memory of the directory listing.
    static constexpr int kMaxEntries = 10000;
    static constexpr quint64 kMaxTotalSize = quint64(2) << 30;

    explicit ZipReader(const QString &path);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Opens the file and reads the central directory; false with errorString() on failure, also
    // when the archive exceeds kMaxEntries or kMaxTotalSize.
    bool open();
    void close();
    int count() const;
    const Entry &entry(int index) const;
    // The sum of the entries' declared (uncompressed) sizes.
    quint64 totalSize() const;
    // Writes the entry's data to out; false with errorString() on bad or truncated data.
    bool extract(int index, QIODevice &out);
    QString errorString() const;

private:
    bool fail(const QString &error);
    bool readEntry(const Entry &entry, QIODevice &out);

    QString m_path;
    void *m_zip = nullptr; // minizip's unzFile
    QList<Entry> m_entries;
    quint64 m_totalSize = 0;
    QString m_error;
};
