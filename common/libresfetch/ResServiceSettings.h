#pragma once
// Where the resource service is: read from "TalvoCast/services.ini" in the user folder, group
// "[resources]", on every call, so a changed file takes effect with the next request.
//
//   [resources]
//   gateway_base=https://gateway.example      ; production API gateway origin
//   gateway_base_dev=https://dev.example      ; development API gateway origin
//   gateway_key=...                           ; production gateway download key
//   gateway_key_dev=...                       ; development gateway download key
//
// Nothing is built in: every value is empty until the file sets it.

#include <QByteArray>
#include <QString>

class ResServiceSettings {
public:
    // The file's path ($XDG_CONFIG_HOME/TalvoCast/services.ini).
    static QString filePath();
    // The gateway origin of the server kind, without a trailing "/"; empty when not set.
    static QString gatewayBase(bool dev);
    // The gateway download key of the server kind; empty when not set.
    static QByteArray downloadKey(bool dev);
    // The setting names, for messages.
    static QString gatewayBaseKey(bool dev);
    static QString downloadKeyKey(bool dev);
};
