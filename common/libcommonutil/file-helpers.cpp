#include "file-helpers.h"

#include <QCborParserError>
#include <QCborStreamReader>
#include <QDir>
#include <QFileInfo>
#include <QJsonParseError>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

void setError(QString *error, const QString &text)
{
    if (error) {
        *error = text;
    }
}

// fsync of the folder makes a rename in it durable. Some file systems refuse it on folders; the
// file itself is in place by then, so that is not a failure.
void syncFolderOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool syncDevice(QFileDevice &file, QString *error)
{
    if (!file.flush()) {
        setError(error, file.errorString());
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        setError(error, qt_error_string(errno));
        return false;
    }
    return true;
}

bool writeWhole(const QString &path, const QByteArray &data)
{
    // Replacing the file would get past a write-protected target that opening it would refuse.
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isWritable()) {
        return false;
    }
    return tvc_safe_save(path, data);
}

template<typename T>
bool readJsonKind(T &out, const QString &path, bool (QJsonDocument::*is)() const, T (QJsonDocument::*get)() const)
{
    QJsonDocument document;
    if (!tvc_read_json(document, path) || !(document.*is)()) {
        return false;
    }
    out = (document.*get)();
    return true;
}

// Whether every length the item declares fits in the bytes that follow it. Qt 5.15's decoder
// allocates a string's declared length before reading it, so a damaged file of a few bytes could
// ask for gigabytes.
bool cborItemFits(QCborStreamReader &reader, qint64 total, int depth, bool allowTags)
{
    // Qt's decoder refuses deeper nesting anyway; stopping here keeps this walk's stack small.
    constexpr int kMaxDepth = 1024;
    if (depth > kMaxDepth) {
        return false;
    }
    if (reader.isString() || reader.isByteArray()) {
        QByteArray chunk;
        for (;;) {
            const qsizetype size = reader.currentStringChunkSize();
            if (size < 0 || size > total - reader.currentOffset()) {
                return false;
            }
            chunk.resize(int(size));
            const auto read = reader.readStringChunk(chunk.data(), chunk.size());
            if (read.status == QCborStreamReader::EndOfString) {
                return true;
            }
            if (read.status != QCborStreamReader::Ok) {
                return false;
            }
        }
    }
    if (reader.isArray() || reader.isMap()) {
        // Every element takes at least one byte.
        const quint64 perElement = reader.isMap() ? 2 : 1;
        if (reader.isLengthKnown() && reader.length() > quint64(total - reader.currentOffset()) / perElement) {
            return false;
        }
        if (!reader.enterContainer()) {
            return false;
        }
        while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
            if (!cborItemFits(reader, total, depth + 1, allowTags)) {
                return false;
            }
        }
        return reader.lastError() == QCborError::NoError && reader.leaveContainer();
    }
    if (reader.isTag()) {
        // A tag stands before the item it marks.
        return allowTags && reader.next() && cborItemFits(reader, total, depth + 1, allowTags);
    }
    return reader.next();
}

// The one item of a CBOR file; false when the file cannot be read or is damaged, and without
// allowTags also when it holds a tag.
bool readCborItem(QCborValue &value, const QString &path, bool allowTags)
{
    QByteArray data;
    if (!tvc_read_data(data, path)) {
        return false;
    }
    QCborStreamReader reader(data);
    if (!cborItemFits(reader, data.size(), 0, allowTags)) {
        return false;
    }
    QCborParserError error;
    value = QCborValue::fromCbor(data, &error);
    return error.error == QCborError::NoError;
}

bool readJsonValueCbor(QJsonValue &out, const QString &path)
{
    // The JSON form never writes a tag, and Qt 5.15 crashes converting some tagged items to JSON
    // (a URL tag on an empty text): a file with a tag is not one of ours.
    QCborValue value;
    if (!readCborItem(value, path, false)) {
        return false;
    }
    out = value.toJsonValue();
    return true;
}

} // namespace

bool tvc_safe_save(const QString &path, const std::function<bool(QIODevice &, QString &)> &write, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    QString reason;
    if (!write(file, reason)) {
        setError(error, reason.isEmpty() ? file.errorString() : reason);
        file.cancelWriting();
        return false;
    }
    // QSaveFile::commit syncs too, but ignores a failure of it.
    if (!syncDevice(file, error)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    syncFolderOf(path);
    return true;
}

bool tvc_safe_save(const QString &path, const QByteArray &data, QString *error)
{
    return tvc_safe_save(
        path,
        [&data](QIODevice &out, QString &) { return out.write(data) == data.size(); },
        error);
}

bool tvc_safe_copy(const QString &from, const QString &to, QString *error)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        setError(error, source.errorString());
        return false;
    }
    return tvc_safe_save(
        to,
        [&source](QIODevice &out, QString &reason) {
            static_cast<QFileDevice &>(out).setPermissions(source.permissions());
            char buffer[64 * 1024];
            for (;;) {
                const qint64 got = source.read(buffer, sizeof buffer);
                if (got < 0) {
                    reason = source.errorString();
                    return false;
                }
                if (got == 0) {
                    return true;
                }
                if (out.write(buffer, got) != got) {
                    return false;
                }
            }
        },
        error);
}

bool tvc_safe_commit(QFile &temp, const QString &target, QString *error)
{
    if (!syncDevice(temp, error)) {
        temp.close();
        return false;
    }
    temp.close();
    if (temp.error() != QFileDevice::NoError) {
        setError(error, temp.errorString());
        return false;
    }
    if (!tvc_rename_file(temp.fileName(), target, error)) {
        return false;
    }
    syncFolderOf(target);
    return true;
}

bool tvc_sync_saved_file(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    syncFolderOf(path);
    return synced;
}

bool tvc_read_data(QByteArray &data, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return false;
    }
    data = std::move(bytes);
    return true;
}

QByteArray tvc_read_data(const QString &path)
{
    QByteArray data;
    tvc_read_data(data, path);
    return data;
}

bool tvc_write_data(const QString &path, const QByteArray &data)
{
    const QDir dir = QFileInfo(path).dir();
    if (!dir.exists()) {
        QDir().mkpath(dir.absolutePath()); // a failure shows when the file is opened
    }
    return writeWhole(path, data);
}

bool tvc_save_file(const QString &path, const QByteArray &data)
{
    return writeWhole(path, data);
}

bool tvc_remove_file(const QString &path, QString *error)
{
    QFile file(path);
    if (file.exists() && !file.remove()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool tvc_rename_file(const QString &from, const QString &to, QString *error)
{
    // rename(2) replaces the target atomically: there is never a moment without a file at `to`,
    // and a failed move leaves it as it was.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        return true;
    }
    const int code = errno;
    if (code == EXDEV) {
        // Copied into the target's folder and put in place in one step, then the source goes.
        if (!tvc_safe_copy(from, to, error)) {
            return false;
        }
        QFile source(from);
        if (!source.remove()) {
            // The data is now at both places; the move as such did not happen.
            setError(error, source.errorString());
            return false;
        }
        return true;
    }
    setError(error, qt_error_string(code));
    return false;
}

bool tvc_open_file(std::optional<QFile> &file, const QString &path, QIODevice::OpenMode mode, QString &error)
{
    file.reset();
    if (path.isEmpty()) {
        error = QStringLiteral("file path is empty");
        return false;
    }
    const QDir dir = QFileInfo(path).dir();
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
        error = QStringLiteral("failed to create folder, dir: %1").arg(dir.absolutePath());
        return false;
    }
    file.emplace(path);
    if (file->open(mode)) {
        return true;
    }
    error = QStringLiteral("fail to open the file, file path: %1, reason: %2").arg(path, file->errorString());
    file.reset();
    return false;
}

bool tvc_open_file(std::optional<QFile> &file, const QString &path, QIODevice::OpenMode mode)
{
    QString error;
    return tvc_open_file(file, path, mode, error);
}

QByteArray tvc_remove_utf8_bom(const QByteArray &data)
{
    if (data.size() > 2 && data.startsWith("\xEF\xBB\xBF")) {
        return data.mid(3);
    }
    return data;
}

bool tvc_read_json(QJsonDocument &document, const QString &path)
{
    QByteArray data;
    if (!tvc_read_data(data, path)) {
        return false;
    }
    QJsonParseError error;
    document = QJsonDocument::fromJson(tvc_remove_utf8_bom(data), &error);
    return error.error == QJsonParseError::NoError;
}

bool tvc_read_json(QJsonObject &object, const QString &path)
{
    return readJsonKind(object, path, &QJsonDocument::isObject, &QJsonDocument::object);
}

bool tvc_read_json(QJsonArray &array, const QString &path)
{
    return readJsonKind(array, path, &QJsonDocument::isArray, &QJsonDocument::array);
}

bool tvc_write_json(const QString &path, const QJsonDocument &document)
{
    return tvc_write_data(path, document.toJson());
}

bool tvc_write_json(const QString &path, const QJsonObject &object)
{
    return tvc_write_json(path, QJsonDocument(object));
}

bool tvc_write_json(const QString &path, const QJsonArray &array)
{
    return tvc_write_json(path, QJsonDocument(array));
}

bool tvc_read_cbor(QCborValue &value, const QString &path)
{
    return readCborItem(value, path, true);
}

bool tvc_write_cbor(const QString &path, const QCborValue &value)
{
    QCborValue copy = value; // toCbor is not const in Qt 5.15
    return tvc_write_data(path, copy.toCbor());
}

bool tvc_read_json_cbor(QJsonDocument &document, const QString &path)
{
    QJsonValue value;
    if (!readJsonValueCbor(value, path)) {
        return false;
    }
    if (value.isObject()) {
        document.setObject(value.toObject());
        return true;
    }
    if (value.isArray()) {
        document.setArray(value.toArray());
        return true;
    }
    return false;
}

bool tvc_read_json_cbor(QJsonObject &object, const QString &path)
{
    QJsonValue value;
    if (!readJsonValueCbor(value, path) || !value.isObject()) {
        return false;
    }
    object = value.toObject();
    return true;
}

bool tvc_read_json_cbor(QJsonArray &array, const QString &path)
{
    QJsonValue value;
    if (!readJsonValueCbor(value, path) || !value.isArray()) {
        return false;
    }
    array = value.toArray();
    return true;
}

bool tvc_write_json_cbor(const QString &path, const QJsonDocument &document)
{
    if (document.isObject()) {
        return tvc_write_json_cbor(path, document.object());
    }
    if (document.isArray()) {
        return tvc_write_json_cbor(path, document.array());
    }
    return false;
}

bool tvc_write_json_cbor(const QString &path, const QJsonObject &object)
{
    return tvc_write_cbor(path, QCborValue::fromJsonValue(object));
}

bool tvc_write_json_cbor(const QString &path, const QJsonArray &array)
{
    return tvc_write_cbor(path, QCborValue::fromJsonValue(array));
}
