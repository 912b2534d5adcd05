#pragma once
// One part of a multipart request body, and the parser that splits such a body for a test.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tvc::test {

class MultipartPart {
public:
    QList<QPair<QByteArray, QByteArray>> headers;
    QString name;     // from Content-Disposition; empty when absent
    QString filename; // from Content-Disposition; empty when absent
    bool hasFilename = false;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;

    // The parts between the "--boundary" lines; empty when the boundary is empty or never occurs.
    static QList<MultipartPart> parse(const QByteArray &body, const QByteArray &boundary);
    // The boundary parameter of a Content-Type value (quotes removed).
    static QByteArray boundaryOf(const QByteArray &contentType);
};

} // namespace tvc::test
