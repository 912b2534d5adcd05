#pragma once
// The peers of a live as the run command leaves them: nginx with its RTMP module as the ingest,
// the local services relaying to it, and the studio's user folder pointed at those services with
// their user signed in. Both peers end with the object.

#include "NginxRtmpServer.h"
#include "ServicesStandIn.h"

#include <QString>
#include <QVariant>

namespace tvc::test {

class LivePeers {
public:
    NginxRtmpServer nginx;
    ServicesStandIn services;

    // Starts nginx (set up before, an on-publish check for one) and the services relaying to it,
    // and signs their user in in userFolder, the studio's "TalvoCast" folder (empty: the test's
    // own, TestEnvironment::userFolder). False, with error() saying what failed.
    bool start(const QString &userFolder = QString());
    QString error() const { return m_error; }
    // The folder that start() prepared, and its services.ini, where stand-ins add their addresses.
    QString userFolder() const { return m_userFolder; }
    QString servicesIni() const;
    // One [Services] key of that services.ini (other keys stay); false when it cannot be written.
    bool setServiceSetting(const QString &key, const QVariant &value) const;

    // Points the studio of userFolder at services (their services.ini keys) with their seeded user
    // signed in (the user cache); other keys of services.ini stay.
    static bool signIn(const ServicesStandIn &services, const QString &userFolder);

private:
    QString m_userFolder;
    QString m_error;
};

} // namespace tvc::test
