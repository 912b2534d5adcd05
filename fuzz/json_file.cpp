// JSON files as libcommonutil reads them (a leading byte-order mark allowed), and what it writes
// of a document it read must read back as the same document.

#include "FuzzSupport.h"

#include "file-helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
QString g_in;
QString g_out;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    g_in = tvc::fuzz::root() + QStringLiteral("/in.json");
    g_out = tvc::fuzz::root() + QStringLiteral("/out.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    tvc::fuzz::writeFile(g_in, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    QJsonDocument document;
    const bool read = tvc_read_json(document, g_in);
    QJsonObject object;
    QJsonArray array;
    const bool isObject = tvc_read_json(object, g_in);
    const bool isArray = tvc_read_json(array, g_in);
    if (isObject != (read && document.isObject()) || isArray != (read && document.isArray()))
        tvc::fuzz::fault("the object and array readers disagree with the document reader");
    if (read && !document.isNull()) {
        QJsonDocument again;
        if (!tvc_write_json(g_out, document) || !tvc_read_json(again, g_out) || again != document)
            tvc::fuzz::fault("a document read does not read back the same after writing");
    }
    return 0;
}
