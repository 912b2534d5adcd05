#include "MultipartPart.h"

namespace tvc::test {

namespace {

// Parameters of a header value such as `form-data; name="a"; filename="b.txt"`. Quoted values
// end at the next quote: the clients under test put names in quotes without escaping them.
QList<QPair<QByteArray, QByteArray>> headerParameters(const QByteArray &value)
{
    QList<QPair<QByteArray, QByteArray>> params;
    int i = value.indexOf(';');
    while (i >= 0 && i < value.size()) {
        ++i;
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) {
            ++i;
        }
        const int eq = value.indexOf('=', i);
        if (eq < 0) {
            break;
        }
        const QByteArray key = value.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QByteArray v;
        if (i < value.size() && value[i] == '"') {
            const int close = value.indexOf('"', i + 1);
            const int end = close < 0 ? value.size() : close;
            v = value.mid(i + 1, end - i - 1);
            i = value.indexOf(';', end);
        } else {
            const int semi = value.indexOf(';', i);
            v = value.mid(i, semi < 0 ? -1 : semi - i).trimmed();
            i = semi;
        }
        params.append({key, v});
    }
    return params;
}

} // namespace

QByteArray MultipartPart::header(const QByteArray &headerName) const
{
    for (const auto &h : headers) {
        if (qstricmp(h.first.constData(), headerName.constData()) == 0) {
            return h.second;
        }
    }
    return QByteArray();
}

QList<MultipartPart> MultipartPart::parse(const QByteArray &body, const QByteArray &boundary)
{
    QList<MultipartPart> parts;
    if (boundary.isEmpty()) {
        return parts;
    }
    const QByteArray first = "--" + boundary;
    const QByteArray delimiter = "\r\n--" + boundary;
    int pos = first.size();
    if (!body.startsWith(first)) {
        const int found = body.indexOf(delimiter); // after a preamble
        if (found < 0) {
            return parts;
        }
        pos = found + delimiter.size();
    }
    while (pos < body.size()) {
        if (body.mid(pos, 2) == "--") {
            break; // closing delimiter
        }
        const int lineEnd = body.indexOf("\r\n", pos);
        if (lineEnd < 0) {
            break;
        }
        int at = lineEnd + 2;
        MultipartPart part;
        while (at < body.size()) {
            const int end = body.indexOf("\r\n", at);
            if (end < 0) {
                return parts;
            }
            if (end == at) {
                at += 2;
                break;
            }
            const QByteArray line = body.mid(at, end - at);
            const int colon = line.indexOf(':');
            if (colon > 0) {
                part.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            at = end + 2;
        }
        const int next = body.indexOf(delimiter, at);
        if (next < 0) {
            return parts;
        }
        part.body = body.mid(at, next - at);
        for (const auto &param : headerParameters(part.header("Content-Disposition"))) {
            if (param.first == "name") {
                part.name = QString::fromUtf8(param.second);
            } else if (param.first == "filename") {
                part.filename = QString::fromUtf8(param.second);
                part.hasFilename = true;
            }
        }
        parts.append(part);
        pos = next + delimiter.size();
    }
    return parts;
}

QByteArray MultipartPart::boundaryOf(const QByteArray &contentType)
{
    for (const auto &param : headerParameters(contentType)) {
        if (param.first == "boundary") {
            return param.second;
        }
    }
    return QByteArray();
}

} // namespace tvc::test
