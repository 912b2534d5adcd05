// JSON files as libcommonutil reads them (a leading byte-order mark allowed), and what it writes
// of a document it read must read back as written.

#include "FuzzSupport.h"

#include "file-helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    const QString input = tvc::fuzz::writeInput(QStringLiteral("in.json"), data, size);
    const QString output = tvc::fuzz::root() + QStringLiteral("/out.json");
    QJsonDocument document;
    const bool read = tvc_read_json(document, input);
    QJsonObject object;
    QJsonArray array;
    const bool isObject = tvc_read_json(object, input);
    const bool isArray = tvc_read_json(array, input);
    if (isObject != (read && document.isObject()) || isArray != (read && document.isArray()))
        tvc::fuzz::fault("the object and array readers disagree with the document reader");
    // Written once, a document reads back as what was written. (Not as what was read: Qt writes
    // integers beyond 2^53 rounded, as its JSON numbers are doubles.)
    // Qt's parser drops a U+FEFF inside a string, so such a text changes on every reading.
    const bool keepsByteOrderMarks = document.toJson(QJsonDocument::Compact).contains("\xEF\xBB\xBF");
    if (read && !document.isNull() && !keepsByteOrderMarks) {
        QJsonDocument again;
        if (!tvc_write_json(output, document) || !tvc_read_json(again, output)
            || again.toJson(QJsonDocument::Compact) != document.toJson(QJsonDocument::Compact))
            tvc::fuzz::fault("a document written does not read back as written");
    }
    return 0;
}
