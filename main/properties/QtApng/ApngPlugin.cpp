/*
 * Tells Qt whether a device holds "apng" and makes its handlers; reading the content is left to
 * the handler.
 */
#include "ApngPlugin.h"

#include "ApngImageHandler.h"

QImageIOPlugin::Capabilities ApngPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "apng")
        return CanRead;
    // The caller wants another format by name, so the content is not probed.
    if (!format.isEmpty())
        return {};
    return device && device->isReadable() && ApngImageHandler::canRead(device) ? CanRead : Capabilities();
}

QImageIOHandler *ApngPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new ApngImageHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArrayLiteral("apng") : format);
    return handler;
}
