#include "ZipReader.h"

#include <QIODevice>

#include <zlib.h>

#include <algorithm>

namespace {

constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kLocalSignature = 0x04034b50;
constexpr qint64 kEndSize = 22;
constexpr qint64 kCentralSize = 46;
constexpr qint64 kLocalSize = 30;
constexpr qint64 kMaxComment = 0xFFFF;
constexpr qint64 kChunk = 64 * 1024;

quint16 le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | (u[1] << 8));
}

quint32 le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

bool writeAll(QIODevice &out, const char *data, qint64 size)
{
    return out.write(data, size) == size;
}

} // namespace

bool ZipReader::Entry::isDir() const
{
    if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))) {
        return true;
    }
    if ((madeBy >> 8) == 3 && ((externalAttributes >> 16) & 0170000) == 0040000) {
        return true;
    }
    return (externalAttributes & 0x10) != 0 && size == 0; // MS-DOS folder attribute
}

bool ZipReader::Entry::isSymLink() const
{
    // Unix hosts keep the file mode in the upper half of the external attributes.
    return (madeBy >> 8) == 3 && ((externalAttributes >> 16) & 0170000) == 0120000;
}

bool ZipReader::Entry::isEncrypted() const
{
    return (flags & 0x1) != 0;
}

ZipReader::ZipReader(const QString &path) : m_file(path) {}

QString ZipReader::errorString() const
{
    return m_error;
}

bool ZipReader::fail(const QString &error)
{
    m_error = error;
    return false;
}

int ZipReader::count() const
{
    return m_entries.size();
}

const ZipReader::Entry &ZipReader::entry(int index) const
{
    return m_entries.at(index);
}

quint64 ZipReader::totalSize() const
{
    return m_totalSize;
}

void ZipReader::close()
{
    m_file.close();
    m_entries.clear();
    m_totalSize = 0;
}

bool ZipReader::readAt(quint64 offset, char *data, qint64 size)
{
    if (!m_file.seek(qint64(offset))) {
        return fail(QStringLiteral("cannot seek to %1").arg(offset));
    }
    if (m_file.read(data, size) != size) {
        return fail(QStringLiteral("truncated archive"));
    }
    return true;
}

bool ZipReader::open()
{
    m_entries.clear();
    m_totalSize = 0;
    if (!m_file.open(QIODevice::ReadOnly)) {
        return fail(m_file.errorString());
    }
    const qint64 fileSize = m_file.size();
    if (fileSize < kEndSize) {
        return fail(QStringLiteral("not a zip archive"));
    }
    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    const qint64 tailSize = std::min(fileSize, kEndSize + kMaxComment);
    QByteArray tail(int(tailSize), '\0');
    if (!readAt(quint64(fileSize - tailSize), tail.data(), tailSize)) {
        return false;
    }
    qint64 at = -1;
    for (qint64 i = tailSize - kEndSize; i >= 0; --i) {
        if (le32(tail.constData() + i) == kEndSignature
            && i + kEndSize + le16(tail.constData() + i + 20) <= tailSize) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        return fail(QStringLiteral("not a zip archive"));
    }
    const char *end = tail.constData() + at;
    const quint16 disk = le16(end + 4);
    const quint16 cdDisk = le16(end + 6);
    const quint16 entriesHere = le16(end + 8);
    const quint16 entries = le16(end + 10);
    const quint32 cdSize = le32(end + 12);
    const quint32 cdOffset = le32(end + 16);
    if (entries == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) {
        return fail(QStringLiteral("zip64 archives are not supported"));
    }
    if (disk != 0 || cdDisk != 0 || entriesHere != entries) {
        return fail(QStringLiteral("multi-part archives are not supported"));
    }
    if (entries > kMaxEntries) {
        return fail(QStringLiteral("too many entries: %1, at most %2").arg(entries).arg(kMaxEntries));
    }
    const quint64 endOffset = quint64(fileSize - tailSize + at);
    if (quint64(cdOffset) + cdSize > endOffset) {
        return fail(QStringLiteral("central directory out of range"));
    }
    QByteArray directory(int(cdSize), '\0');
    if (cdSize > 0 && !readAt(cdOffset, directory.data(), cdSize)) {
        return false;
    }
    qint64 pos = 0;
    quint64 total = 0;
    for (int i = 0; i < entries; ++i) {
        if (pos + kCentralSize > directory.size() || le32(directory.constData() + pos) != kCentralSignature) {
            m_entries.clear();
            return fail(QStringLiteral("bad central directory record %1").arg(i));
        }
        const char *h = directory.constData() + pos;
        Entry e;
        e.madeBy = le16(h + 4);
        e.flags = le16(h + 8);
        e.method = le16(h + 10);
        e.crc = le32(h + 16);
        e.compressedSize = le32(h + 20);
        e.size = le32(h + 24);
        const quint16 nameLength = le16(h + 28);
        const quint16 extraLength = le16(h + 30);
        const quint16 commentLength = le16(h + 32);
        e.externalAttributes = le32(h + 38);
        e.localHeaderOffset = le32(h + 42);
        const qint64 recordSize = kCentralSize + nameLength + extraLength + commentLength;
        if (pos + recordSize > directory.size()) {
            m_entries.clear();
            return fail(QStringLiteral("bad central directory record %1").arg(i));
        }
        e.name = QString::fromUtf8(h + kCentralSize, nameLength);
        total += e.size;
        if (total > kMaxTotalSize) {
            m_entries.clear();
            return fail(QStringLiteral("declared size beyond %1 bytes").arg(kMaxTotalSize));
        }
        m_entries.append(e);
        pos += recordSize;
    }
    m_totalSize = total;
    return true;
}

bool ZipReader::extract(int index, QIODevice &out)
{
    if (index < 0 || index >= m_entries.size()) {
        return fail(QStringLiteral("no entry %1").arg(index));
    }
    const Entry &e = m_entries.at(index);
    if (e.isEncrypted()) {
        return fail(QStringLiteral("encrypted entries are not supported"));
    }
    char local[kLocalSize];
    if (!readAt(e.localHeaderOffset, local, kLocalSize)) {
        return false;
    }
    if (le32(local) != kLocalSignature) {
        return fail(QStringLiteral("bad local header"));
    }
    const quint64 dataOffset = e.localHeaderOffset + kLocalSize + le16(local + 26) + le16(local + 28);
    if (dataOffset + e.compressedSize > quint64(m_file.size())) {
        return fail(QStringLiteral("entry data out of range"));
    }
    switch (e.method) {
    case 0:
        return copyStored(e, dataOffset, out);
    case 8:
        return inflateEntry(e, dataOffset, out);
    default:
        return fail(QStringLiteral("unsupported compression method %1").arg(e.method));
    }
}

bool ZipReader::copyStored(const Entry &e, quint64 dataOffset, QIODevice &out)
{
    if (e.compressedSize != e.size) {
        return fail(QStringLiteral("stored entry with differing sizes"));
    }
    if (!m_file.seek(qint64(dataOffset))) {
        return fail(QStringLiteral("cannot seek to %1").arg(dataOffset));
    }
    QByteArray buffer(int(kChunk), '\0');
    uLong crc = crc32(0L, Z_NULL, 0);
    quint64 left = e.size;
    while (left > 0) {
        const qint64 want = qint64(std::min<quint64>(left, quint64(kChunk)));
        if (m_file.read(buffer.data(), want) != want) {
            return fail(QStringLiteral("truncated entry"));
        }
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), uInt(want));
        if (!writeAll(out, buffer.constData(), want)) {
            return fail(out.errorString());
        }
        left -= quint64(want);
    }
    if (crc != e.crc) {
        return fail(QStringLiteral("CRC mismatch"));
    }
    return true;
}

bool ZipReader::inflateEntry(const Entry &e, quint64 dataOffset, QIODevice &out)
{
    if (!m_file.seek(qint64(dataOffset))) {
        return fail(QStringLiteral("cannot seek to %1").arg(dataOffset));
    }
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return fail(QStringLiteral("inflate set-up failed"));
    }
    QByteArray input(int(kChunk), '\0');
    QByteArray output(int(kChunk), '\0');
    uLong crc = crc32(0L, Z_NULL, 0);
    quint64 inLeft = e.compressedSize;
    quint64 produced = 0;
    int status = Z_OK;
    bool ok = true;
    while (ok && status != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            if (inLeft == 0) {
                ok = fail(QStringLiteral("truncated entry"));
                break;
            }
            const qint64 want = qint64(std::min<quint64>(inLeft, quint64(kChunk)));
            if (m_file.read(input.data(), want) != want) {
                ok = fail(QStringLiteral("truncated entry"));
                break;
            }
            inLeft -= quint64(want);
            stream.next_in = reinterpret_cast<Bytef *>(input.data());
            stream.avail_in = uInt(want);
        }
        stream.next_out = reinterpret_cast<Bytef *>(output.data());
        stream.avail_out = uInt(output.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            ok = fail(QStringLiteral("corrupt deflate data"));
            break;
        }
        const qint64 got = output.size() - qint64(stream.avail_out);
        produced += quint64(got);
        // The declared size bounds what is written, whatever the data claims.
        if (produced > e.size) {
            ok = fail(QStringLiteral("entry larger than declared"));
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef *>(output.constData()), uInt(got));
        if (got > 0 && !writeAll(out, output.constData(), got)) {
            ok = fail(out.errorString());
            break;
        }
    }
    inflateEnd(&stream);
    if (!ok) {
        return false;
    }
    if (produced != e.size) {
        return fail(QStringLiteral("entry size mismatch"));
    }
    if (crc != e.crc) {
        return fail(QStringLiteral("CRC mismatch"));
    }
    return true;
}
