#pragma once
// A small zip writer for the tests: stored or deflated entries, folders, symbolic links (Unix
// mode in the external attributes), names written byte for byte, and deliberate faults.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <zlib.h>

namespace tvc::test {

class ZipTestWriter {
public:
    enum Kind { File, Folder, SymLink };

    struct Entry {
        QByteArray name;
        QByteArray data; // a link's target for SymLink
        Kind kind = File;
        bool deflate = true;
        bool badCrc = false;
        quint16 method = 0xFFFF; // overrides the method field when set
        quint16 flags = 0x0800;  // UTF-8 names
        qint64 declaredSize = -1; // overrides the uncompressed size fields when set
    };

    ZipTestWriter &add(const Entry &entry)
    {
        m_entries.append(entry);
        return *this;
    }
    ZipTestWriter &file(const QByteArray &name, const QByteArray &data, bool deflate = true)
    {
        Entry e;
        e.name = name;
        e.data = data;
        e.deflate = deflate;
        return add(e);
    }
    ZipTestWriter &folder(const QByteArray &name)
    {
        Entry e;
        e.name = name;
        e.kind = Folder;
        e.deflate = false;
        return add(e);
    }
    ZipTestWriter &symLink(const QByteArray &name, const QByteArray &target)
    {
        Entry e;
        e.name = name;
        e.data = target;
        e.kind = SymLink;
        e.deflate = false;
        return add(e);
    }

    QByteArray bytes() const
    {
        QByteArray out;
        QByteArray directory;
        for (const Entry &e : m_entries) {
            const QByteArray packed = e.deflate ? deflateRaw(e.data) : e.data;
            quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(e.data.constData()), uInt(e.data.size())));
            if (e.badCrc) {
                crc ^= 0x5a5a5a5a;
            }
            const quint16 method = e.method != 0xFFFF ? e.method : (e.deflate ? 8 : 0);
            quint32 mode = 0100644;
            if (e.kind == Folder) {
                mode = 040755;
            } else if (e.kind == SymLink) {
                mode = 0120777;
            }
            const quint32 external = (mode << 16) | (e.kind == Folder ? 0x10 : 0);
            const quint32 offset = quint32(out.size());
            const quint32 size = e.declaredSize >= 0 ? quint32(e.declaredSize) : quint32(e.data.size());

            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, e.flags);
            put16(out, method);
            put16(out, 0);
            put16(out, 0x21);
            put32(out, crc);
            put32(out, quint32(packed.size()));
            put32(out, size);
            put16(out, quint16(e.name.size()));
            put16(out, 0);
            out += e.name;
            out += packed;

            put32(directory, 0x02014b50);
            put16(directory, 0x0314); // made by Unix, zip 2.0
            put16(directory, 20);
            put16(directory, e.flags);
            put16(directory, method);
            put16(directory, 0);
            put16(directory, 0x21);
            put32(directory, crc);
            put32(directory, quint32(packed.size()));
            put32(directory, size);
            put16(directory, quint16(e.name.size()));
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put32(directory, external);
            put32(directory, offset);
            directory += e.name;
        }
        const quint32 directoryOffset = quint32(out.size());
        out += directory;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, quint16(m_entries.size()));
        put16(out, quint16(m_entries.size()));
        put32(out, quint32(directory.size()));
        put32(out, directoryOffset);
        put16(out, 0);
        return out;
    }

    bool write(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes()) >= 0;
    }

    static QByteArray deflateRaw(const QByteArray &data)
    {
        z_stream stream{};
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(int(deflateBound(&stream, uLong(data.size()))), '\0');
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        stream.avail_in = uInt(data.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(int(stream.total_out));
        deflateEnd(&stream);
        return out;
    }

private:
    static void put16(QByteArray &out, quint16 v)
    {
        out.append(char(v & 0xff)).append(char(v >> 8));
    }
    static void put32(QByteArray &out, quint32 v)
    {
        put16(out, quint16(v & 0xffff));
        put16(out, quint16(v >> 16));
    }

    QList<Entry> m_entries;
};

} // namespace tvc::test
