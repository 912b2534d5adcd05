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

#include <optional>

// True when the file was opened and read completely; data is unchanged otherwise.
LIBCOMMONUTIL_API bool tvc_read_data(QByteArray &data, const QString &path);
// The file's bytes, empty when it cannot be read.
LIBCOMMONUTIL_API QByteArray tvc_read_data(const QString &path);
// Makes the folder if needed. The old file is replaced only once all data is written.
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
