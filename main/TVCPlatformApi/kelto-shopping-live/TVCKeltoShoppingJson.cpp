/*
 * Converts loosely typed JSON values into one wanted C++ type. The value converters switch on the
 * JSON type and give the caller's default for null, undefined, arrays and objects. The keyed
 * readers look a key up and pass the value on; a missing key reads as undefined and so reaches the
 * default too.
 */
#include "TVCKeltoShoppingJson.h"

bool tvc_json_value_to_bool(const QJsonValue &value, bool defaultValue)
{
    switch (value.type()) {
    // The number is truncated before the test, so 0.5 reads as false and 1.5 as true.
    case QJsonValue::Double: return static_cast<int>(value.toDouble()) != 0;
    case QJsonValue::String: return value.toString().toInt(nullptr, 10) != 0;
    case QJsonValue::Bool: return value.toBool();
    default: return defaultValue;
    }
}

int tvc_json_value_to_int(const QJsonValue &value, int defaultValue)
{
    switch (value.type()) {
    case QJsonValue::Double: return static_cast<int>(value.toDouble());
    // A text that is no whole number gives 0, not defaultValue, because the default covers only
    // the other JSON types.
    case QJsonValue::String: return value.toString().toInt(nullptr, 10);
    case QJsonValue::Bool: return value.toBool() ? 1 : 0;
    default: return defaultValue;
    }
}

qint64 tvc_json_value_to_longlong(const QJsonValue &value, qint64 defaultValue)
{
    switch (value.type()) {
    case QJsonValue::Double: return static_cast<qint64>(value.toDouble());
    // A text is parsed as a 64-bit integer directly, while a JSON number passes through a double,
    // exact up to 2^53.
    case QJsonValue::String: return value.toString().toLongLong(nullptr, 10);
    case QJsonValue::Bool: return value.toBool() ? 1 : 0;
    default: return defaultValue;
    }
}

double tvc_json_value_to_double(const QJsonValue &value, double defaultValue)
{
    switch (value.type()) {
    case QJsonValue::Double: return value.toDouble();
    case QJsonValue::String: return value.toString().toDouble();
    case QJsonValue::Bool: return value.toBool() ? 1.0 : 0.0;
    default: return defaultValue;
    }
}

QString tvc_json_value_to_string(const QJsonValue &value, const QString &defaultValue)
{
    switch (value.type()) {
    // Six significant digits are kept: 0.1234567 becomes "0.123457".
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', 6);
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return defaultValue;
    }
}

bool tvc_json_bool_value(const QJsonObject &object, const QString &key, bool defaultValue)
{
    return tvc_json_value_to_bool(object.value(key), defaultValue);
}

int tvc_json_int_value(const QJsonObject &object, const QString &key, int defaultValue)
{
    return tvc_json_value_to_int(object.value(key), defaultValue);
}

qint64 tvc_json_longlong_value(const QJsonObject &object, const QString &key, qint64 defaultValue)
{
    return tvc_json_value_to_longlong(object.value(key), defaultValue);
}

double tvc_json_double_value(const QJsonObject &object, const QString &key, double defaultValue)
{
    return tvc_json_value_to_double(object.value(key), defaultValue);
}

QString tvc_json_string_value(const QJsonObject &object, const QString &key, const QString &defaultValue)
{
    return tvc_json_value_to_string(object.value(key), defaultValue);
}

bool tvc_json_has_value(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // An empty text, 0 and false all count as values here.
    return !value.isNull() && !value.isUndefined();
}

bool tvc_json_is_positive_amount(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    double amount = 0.0;
    if (value.isDouble())
        amount = value.toDouble();
    else if (value.isString())
        amount = value.toString().toDouble();
    else
        return false;
    // The amount is counted in whole hundredths: 0.01 gives 1 and passes, 0.009 gives 0.9, is cut
    // to 0 and fails. Zero and negative amounts fail too.
    return static_cast<qint64>(amount * 100) > 0;
}
