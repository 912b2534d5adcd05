#pragma once
// Whole-file reads and writes, JSON and CBOR-encoded JSON files, and file open, remove and rename.

#include "libcommonutil_global.h"

#include <QByteArray>
#include <QCborValue>
#include <QFile>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// True when the file was opened and read completely; data is unchanged otherwise.
LIBCOMMONUTIL_API bool tvc_read_data(QByteArray &data, const QString &path);
// The file's bytes, empty when it cannot be read.
LIBCOMMONUTIL_API QByteArray tvc_read_data(const QString &path);
// The one safe save of the program, for every file the program or the user relies on. The data
// goes into a temporary file beside path, which is flushed and fsync'ed, then renamed over path;
// the folder is fsync'ed after the rename. So after a failed write, a crash or a power loss, path
// holds either the old file or the whole new one. The folder must exist. write fills the device and
// returns false to give up (setting the error text); error gets the reason of any failure.
LIBCOMMONUTIL_API bool tvc_safe_save(const QString &path, const std::function<bool(QIODevice &, QString &)> &write,
                                     QString *error = nullptr);
LIBCOMMONUTIL_API bool tvc_safe_save(const QString &path, const QByteArray &data, QString *error = nullptr);
// Copies from onto to through tvc_safe_save, with from's permissions.
LIBCOMMONUTIL_API bool tvc_safe_copy(const QString &from, const QString &to, QString *error = nullptr);
// The same guarantee for a temporary file whose name is fixed by its format: flushes, fsyncs and
// closes temp, renames it over target (tvc_rename_file) and fsyncs the folder.
LIBCOMMONUTIL_API bool tvc_safe_commit(QFile &temp, const QString &target, QString *error = nullptr);
// For files another writer put in place by rename without syncing (libobs's *_safe writers):
// fsyncs the file and its folder. Their rename is atomic, so a crash of the program never tears
// them; this adds durability against a power loss once it returns.
LIBCOMMONUTIL_API bool tvc_sync_saved_file(const QString &path);
// Makes the folder if needed. The old file is replaced only once all data is written
// (tvc_safe_save); a write-protected file is not replaced.
LIBCOMMONUTIL_API bool tvc_write_data(const QString &path, const QByteArray &data);
// As tvc_write_data, without making the folder.
LIBCOMMONUTIL_API bool tvc_save_file(const QString &path, const QByteArray &data);
// False only when a file exists at the path and cannot be removed.
LIBCOMMONUTIL_API bool tvc_remove_file(const QString &path, QString *error = nullptr);
// Moves the file onto the new path, replacing a file there in one step: when the move fails,
// a file at the new path is kept as it was.
LIBCOMMONUTIL_API bool tvc_rename_file(const QString &from, const QString &to, QString *error = nullptr);
// Makes the file's folder (for every mode), then creates the file in the optional and opens it.
LIBCOMMONUTIL_API bool tvc_open_file(std::optional<QFile> &file, const QString &path,
                                     QIODevice::OpenMode mode, QString &error);
LIBCOMMONUTIL_API bool tvc_open_file(std::optional<QFile> &file, const QString &path,
                                     QIODevice::OpenMode mode);
LIBCOMMONUTIL_API QByteArray tvc_remove_utf8_bom(const QByteArray &data);

// A leading UTF-8 byte-order mark is accepted. The document form assigns also when the text
// does not parse; the object and array forms assign only on success.
LIBCOMMONUTIL_API bool tvc_read_json(QJsonDocument &document, const QString &path);
LIBCOMMONUTIL_API bool tvc_read_json(QJsonObject &object, const QString &path);
LIBCOMMONUTIL_API bool tvc_read_json(QJsonArray &array, const QString &path);
// UTF-8 JSON in Qt's indented layout.
LIBCOMMONUTIL_API bool tvc_write_json(const QString &path, const QJsonDocument &document);
LIBCOMMONUTIL_API bool tvc_write_json(const QString &path, const QJsonObject &object);
LIBCOMMONUTIL_API bool tvc_write_json(const QString &path, const QJsonArray &array);

// A file holding exactly one CBOR item: no header, no tag.
LIBCOMMONUTIL_API bool tvc_read_cbor(QCborValue &value, const QString &path);
LIBCOMMONUTIL_API bool tvc_write_cbor(const QString &path, const QCborValue &value);
LIBCOMMONUTIL_API bool tvc_read_json_cbor(QJsonDocument &document, const QString &path);
LIBCOMMONUTIL_API bool tvc_read_json_cbor(QJsonObject &object, const QString &path);
LIBCOMMONUTIL_API bool tvc_read_json_cbor(QJsonArray &array, const QString &path);
LIBCOMMONUTIL_API bool tvc_write_json_cbor(const QString &path, const QJsonDocument &document);
LIBCOMMONUTIL_API bool tvc_write_json_cbor(const QString &path, const QJsonObject &object);
LIBCOMMONUTIL_API bool tvc_write_json_cbor(const QString &path, const QJsonArray &array);
