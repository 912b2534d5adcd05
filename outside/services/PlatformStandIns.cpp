/*
 * Runs local replacements for the streaming platforms in one process and writes a settings file
 * that points the studio at them. start() creates the hosts, begins a new ini file with the
 * gateway key, lets the hosts add their own settings to it, and reports the first one that failed.
 * The hosts live in m_hosts from then on, and gatewayPaths() reads a port from there, so it is of
 * use only after start().
 */
#include "PlatformStandIns.h"

#include "AfreecaTVStandIn.h"
#include "CirkloStandIn.h"
#include "FacebookStandIn.h"
#include "KeltoShoppingStandIn.h"
#include "KeltoTVStandIn.h"
#include "StandInParts.h"
#include "TwitchStandIn.h"
#include "YoutubeStandIn.h"
#include "ZorbiStandIn.h"

#include <QFile>
#include <QSettings>
#include <QString>

// The hosts are plain members, so they are created together and destroyed together, in reverse
// order.
struct PlatformStandIns::Hosts {
    tvc::test::TwitchStandIn twitch;
    tvc::test::YoutubeStandIn youtube;
    tvc::test::FacebookStandIn facebook;
    tvc::test::CirkloStandIn cirklo;
    tvc::test::AfreecaTVStandIn afreeca;
    tvc::test::KeltoTVStandIn keltoTv;
    tvc::test::ZorbiStandIn zorbi;
    tvc::test::KeltoShoppingStandIn shop;
};

// Defaulted here, where Hosts is complete, because unique_ptr needs the full type to delete it.
PlatformStandIns::PlatformStandIns() = default;
PlatformStandIns::~PlatformStandIns() = default;

bool PlatformStandIns::start(const std::string &rtmpBase, const std::string &gatewayKey, const std::string &iniPath,
                             std::string &why)
{
    // The accounts' and channels' names say they are local.
    tvc::test::setStandInNameMark(QStringLiteral(" (local)"));
    // A repeated start() replaces the former hosts, which are destroyed here.
    m_hosts = std::make_unique<Hosts>();
    Hosts &h = *m_hosts;
    const QString rtmp = QString::fromStdString(rtmpBase);
    const QString ini = QString::fromStdString(iniPath);
    // A new file each start: the keys name this run's ports.
    QFile::remove(ini);
    {
        // The shopping service signs with the studio's one gateway key: the services'.
        QSettings settings(ini, QSettings::IniFormat);
        // The inner block ends the QSettings object, which writes these keys to the file before
        // the hosts add theirs.
        settings.setValue(QStringLiteral("Services/GatewayKey"), QString::fromStdString(gatewayKey));
        settings.setValue(QStringLiteral("Services/TVC_PC_HMAC_KEY_ACT"), QString::fromStdString(gatewayKey));
    }
    h.twitch.setIngests({{11, QStringLiteral("Local nginx")}});
    h.cirklo.setCommunities({{QStringLiteral("Local community"), QStringLiteral("local"), QStringLiteral("/covers/local.png")}});
    h.keltoTv.setChannels({{QStringLiteral("ch-local"), QStringLiteral("Local Kelto Studio"), QStringLiteral("/images/emblem.png")}});
    // The entries are evaluated in order while the table is built, so one failure does not keep
    // the later hosts from being tried. Within an entry, && writes the settings only after a
    // successful start, as the port is not known earlier.
    const struct {
        const char *name;
        bool started;
    } starts[] = {
        {"Twitch", h.twitch.start(rtmp) && h.twitch.writeServiceSettings(ini)},
        {"YouTube", h.youtube.start(rtmp) && h.youtube.writeServiceSettings(ini)},
        {"Facebook", h.facebook.start(rtmp) && h.facebook.writeServiceSettings(ini)},
        {"CIRKLO", h.cirklo.start(rtmp) && h.cirklo.writeServiceSettings(ini)},
        {"AfreecaTV", h.afreeca.start(rtmp) && h.afreeca.writeServiceSettings(ini)},
        {"KELTO TV", h.keltoTv.start(QByteArray::fromStdString(gatewayKey))},
        {"ZORBI", h.zorbi.start(rtmp) && h.zorbi.writeServiceSettings(ini)},
        {"Kelto Shopping LIVE", h.shop.start(rtmp) && h.shop.writeServiceSettings(ini)},
    };
    // The first failure in table order is named: if YouTube and ZORBI both fail, why speaks of
    // YouTube. The hosts that did start stay in m_hosts.
    for (const auto &start : starts)
        if (!start.started) {
            why = std::string("the stand-in of ") + start.name + " did not start";
            return false;
        }
    h.shop.serveGoLive();
    h.shop.serveCatalogue();
    // This host's start() takes the gateway key instead of the RTMP base, so the base is set
    // separately and its settings are written here, outside the table.
    h.keltoTv.setRtmpBase(rtmp);
    if (!h.keltoTv.writeServiceSettings(ini)) {
        why = "the stand-in of KELTO TV did not start";
        return false;
    }
    return true;
}

// Pairs a path prefix with the loopback port that serves it, here "/globalZ2/zam-app" with the
// port of the zorbi host. Before start() there are no hosts and the list is empty.
std::vector<PlatformStandIns::GatewayPath> PlatformStandIns::gatewayPaths() const
{
    if (!m_hosts)
        return {};
    return {{tvc::test::ZorbiStandIn::kPrefix, int(m_hosts->zorbi.server().port())}};
}
