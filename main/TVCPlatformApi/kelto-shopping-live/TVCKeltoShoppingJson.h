#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Lenient readers of reply fields: a number, a text or a flag reads as the wanted type; anything
// else, a missing key included, gives the default.
bool tvc_json_value_to_bool(const QJsonValue &value, bool defaultValue = false);
int tvc_json_value_to_int(const QJsonValue &value, int defaultValue = 0);
qint64 tvc_json_value_to_longlong(const QJsonValue &value, qint64 defaultValue = 0);
double tvc_json_value_to_double(const QJsonValue &value, double defaultValue = 0.0);
QString tvc_json_value_to_string(const QJsonValue &value, const QString &defaultValue = QString());

bool tvc_json_bool_value(const QJsonObject &object, const QString &key, bool defaultValue = false);
int tvc_json_int_value(const QJsonObject &object, const QString &key, int defaultValue = 0);
qint64 tvc_json_longlong_value(const QJsonObject &object, const QString &key, qint64 defaultValue = 0);
double tvc_json_double_value(const QJsonObject &object, const QString &key, double defaultValue = 0.0);
QString tvc_json_string_value(const QJsonObject &object, const QString &key, const QString &defaultValue = QString());

// The key holds a value that is neither null nor undefined.
bool tvc_json_has_value(const QJsonObject &object, const QString &key);
// The key holds a number, or a text read as one, of at least one cent.
bool tvc_json_is_positive_amount(const QJsonObject &object, const QString &key);
