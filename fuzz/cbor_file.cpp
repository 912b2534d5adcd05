// CBOR files as libcommonutil reads them, alone and as JSON documents, and what it writes of an
// item it read must encode the same when read back.

#include "FuzzSupport.h"

#include "file-helpers.h"

#include <QCborValue>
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
    const QString input = tvc::fuzz::writeInput(QStringLiteral("in.cbor"), data, size);
    QCborValue value;
    if (tvc_read_cbor(value, input)) {
        const QByteArray encoded = value.toCbor();
        QCborValue again;
        const QString output = tvc::fuzz::root() + QStringLiteral("/out.cbor");
        if (!tvc_write_cbor(output, value) || !tvc_read_cbor(again, output) || again.toCbor() != encoded)
            tvc::fuzz::fault("an item read does not encode the same after writing");
    }
    QJsonDocument document;
    QJsonObject object;
    QJsonArray array;
    tvc_read_json_cbor(document, input);
    tvc_read_json_cbor(object, input);
    tvc_read_json_cbor(array, input);
    return 0;
}
