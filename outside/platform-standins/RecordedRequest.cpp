#include "RecordedRequest.h"

#include <QStringList>

#include <algorithm>

namespace tvc::test {

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (qstricmp(h.first.constData(), name.constData()) == 0) {
            return h.second;
        }
    }
    return QByteArray();
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const auto &h : headers) {
        if (qstricmp(h.first.constData(), name.constData()) == 0) {
            values.append(h.second);
        }
    }
    return values;
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto &h) {
        return qstricmp(h.first.constData(), name.constData()) == 0;
    });
}

QString RecordedRequest::queryValue(const QString &name) const
{
    for (const auto &item : queryItems) {
        if (item.first == name) {
            return item.second;
        }
    }
    return QString();
}

QStringList RecordedRequest::queryValues(const QString &name) const
{
    QStringList values;
    for (const auto &item : queryItems) {
        if (item.first == name) {
            values.append(item.second);
        }
    }
    return values;
}

bool RecordedRequest::hasQueryItem(const QString &name) const
{
    return std::any_of(queryItems.begin(), queryItems.end(),
                       [&](const auto &item) { return item.first == name; });
}

QList<QPair<QString, QString>> RecordedRequest::formItems() const
{
    return decodeItems(body);
}

QList<MultipartPart> RecordedRequest::multipartParts() const
{
    return MultipartPart::parse(body, MultipartPart::boundaryOf(header("Content-Type")));
}

QList<QPair<QString, QString>> RecordedRequest::decodeItems(const QByteArray &text)
{
    QList<QPair<QString, QString>> items;
    if (text.isEmpty()) {
        return items;
    }
    for (const QByteArray &item : text.split('&')) {
        const int eq = item.indexOf('=');
        const QByteArray name = eq < 0 ? item : item.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        items.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return items;
}

} // namespace tvc::test
