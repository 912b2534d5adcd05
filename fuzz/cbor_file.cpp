// CBOR files as libcommonutil reads them, alone and as JSON documents, and what it writes of an
// item it read must encode the same when read back.

#include "FuzzSupport.h"

#include "file-helpers.h"

#include <QCborValue>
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
    g_in = tvc::fuzz::root() + QStringLiteral("/in.cbor");
    g_out = tvc::fuzz::root() + QStringLiteral("/out.cbor");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    tvc::fuzz::writeFile(g_in, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    QCborValue value;
    if (tvc_read_cbor(value, g_in)) {
        const QByteArray encoded = value.toCbor();
        QCborValue again;
        if (!tvc_write_cbor(g_out, value) || !tvc_read_cbor(again, g_out) || again.toCbor() != encoded)
            tvc::fuzz::fault("an item read does not encode the same after writing");
    }
    QJsonDocument document;
    QJsonObject object;
    QJsonArray array;
    tvc_read_json_cbor(document, g_in);
    tvc_read_json_cbor(object, g_in);
    tvc_read_json_cbor(array, g_in);
    return 0;
}
