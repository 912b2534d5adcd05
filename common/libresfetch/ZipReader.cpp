#include "ZipReader.h"

#include <QFile>
#include <QIODevice>

#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kChunk = 64 * 1024;
// A stored name is at most 64 KiB - 1 bytes long.
constexpr uLong kMaxName = 0xFFFF;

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

ZipReader::ZipReader(const QString &path) : m_path(path) {}

ZipReader::~ZipReader()
{
    close();
}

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
    if (m_zip) {
        unzClose(static_cast<unzFile>(m_zip));
        m_zip = nullptr;
    }
    m_entries.clear();
    m_totalSize = 0;
}

bool ZipReader::open()
{
    close();
    const QByteArray path = QFile::encodeName(m_path);
    if (!QFile::exists(m_path)) {
        return fail(QStringLiteral("no such file"));
    }
    unzFile zip = unzOpen64(path.constData());
    if (!zip) {
        // minizip refuses archives without a readable end record, split archives and a central
        // directory that does not fit before the end record.
        return fail(QStringLiteral("not a zip archive"));
    }
    m_zip = zip;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
        close();
        return fail(QStringLiteral("not a zip archive"));
    }
    if (global.number_entry > ZPOS64_T(kMaxEntries)) {
        close();
        return fail(QStringLiteral("too many entries: %1, at most %2").arg(global.number_entry).arg(kMaxEntries));
    }
    std::vector<char> name(kMaxName + 1);
    quint64 total = 0;
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        const int moved = i == 0 ? unzGoToFirstFile(zip) : unzGoToNextFile(zip);
        unz_file_info64 info{};
        if (moved != UNZ_OK
            || unzGetCurrentFileInfo64(zip, &info, name.data(), kMaxName + 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            close();
            return fail(QStringLiteral("bad central directory record %1").arg(i));
        }
        Entry e;
        e.name = QString::fromUtf8(name.data(), int(std::min(info.size_filename, kMaxName)));
        e.madeBy = quint16(info.version);
        e.flags = quint16(info.flag);
        e.method = quint16(info.compression_method);
        e.crc = quint32(info.crc);
        e.compressedSize = info.compressed_size;
        e.size = info.uncompressed_size;
        e.externalAttributes = quint32(info.external_fa);
        unz64_file_pos position{};
        unzGetFilePos64(zip, &position);
        e.directoryOffset = position.pos_in_zip_directory;
        e.number = position.num_of_file;
        // Checked one by one, so that a huge declared size cannot wrap the sum.
        if (e.size > kMaxTotalSize || (total += e.size) > kMaxTotalSize) {
            close();
            return fail(QStringLiteral("declared size beyond %1 bytes").arg(kMaxTotalSize));
        }
        m_entries.append(e);
    }
    m_totalSize = total;
    return true;
}

bool ZipReader::extract(int index, QIODevice &out)
{
    if (!m_zip) {
        return fail(QStringLiteral("archive not open"));
    }
    if (index < 0 || index >= m_entries.size()) {
        return fail(QStringLiteral("no entry %1").arg(index));
    }
    const Entry &e = m_entries.at(index);
    if (e.isEncrypted()) {
        return fail(QStringLiteral("encrypted entries are not supported"));
    }
    if (e.method != 0 && e.method != Z_DEFLATED) {
        return fail(QStringLiteral("unsupported compression method %1").arg(e.method));
    }
    if (e.method == 0 && e.compressedSize != e.size) {
        return fail(QStringLiteral("stored entry with differing sizes"));
    }
    auto *zip = static_cast<unzFile>(m_zip);
    const unz64_file_pos position{e.directoryOffset, e.number};
    if (unzGoToFilePos64(zip, &position) != UNZ_OK) {
        return fail(QStringLiteral("bad central directory record %1").arg(index));
    }
    // minizip checks the local header against the central directory here.
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        return fail(QStringLiteral("bad local header"));
    }
    const bool ok = readEntry(e, out);
    const int closed = unzCloseCurrentFile(zip);
    if (ok && closed != UNZ_OK) {
        return fail(closed == UNZ_CRCERROR ? QStringLiteral("CRC mismatch") : QStringLiteral("corrupt entry"));
    }
    return ok;
}

bool ZipReader::readEntry(const Entry &e, QIODevice &out)
{
    auto *zip = static_cast<unzFile>(m_zip);
    QByteArray buffer(kChunk, '\0');
    uLong crc = crc32(0L, Z_NULL, 0);
    quint64 produced = 0;
    for (;;) {
        // minizip never gives more than the declared size: data beyond it shows as a CRC mismatch.
        const int got = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
        if (got < 0) {
            return fail(e.method == 0 ? QStringLiteral("truncated entry") : QStringLiteral("corrupt deflate data"));
        }
        if (got == 0) {
            break;
        }
        produced += quint64(got);
        if (produced > e.size) {
            return fail(QStringLiteral("entry larger than declared"));
        }
        crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), uInt(got));
        if (!writeAll(out, buffer.constData(), got)) {
            return fail(out.errorString());
        }
    }
    // Data that ends early leaves minizip's own CRC check out: both are checked here.
    if (produced != e.size) {
        return fail(QStringLiteral("entry size mismatch"));
    }
    if (crc != e.crc) {
        return fail(QStringLiteral("CRC mismatch"));
    }
    return true;
}
