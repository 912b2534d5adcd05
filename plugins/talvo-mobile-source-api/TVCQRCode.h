#pragma once
// The connection QR code of a mobile source: the payload naming the PC's addresses with the
// source's control port, and its 1440 by 500 image with the tip text.

#include <QByteArray>
#include <QImage>
#include <QString>

class ConnectionsManager;

// The manager defaults to the process-wide one.
QByteArray buildQrPayload(const QString &uuid, ConnectionsManager *manager = nullptr);
// A null image when the payload cannot be encoded.
QImage buildQrImage(const QByteArray &payload);
