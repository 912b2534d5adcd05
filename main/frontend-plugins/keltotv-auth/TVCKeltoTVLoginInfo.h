#pragma once
// The sign-in of the maker's TV service, KELTO TV, in the sign-in browser: its pages set three
// sign-in cookies, which are kept (protected for the user) in section "keltoCookie" of the global
// configuration for the TV service's browser panels.

#include "frontkit-login.h"

#include <QMap>

class TVCKeltoTVLoginInfo final : public TVCLoginInfo {
public:
    int type() const override { return 2; }
    int id() const override { return 7; }
    QString name() const override;
    QString icon(int kind) const override;
    ChannelSupport channelSupport() const override { return ChannelSupportSingle; }
    bool loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const override;
    QString rtmpUrl() const override { return QString(); }

    // The check of every page the browser reaches.
    static TVCResultCheckingResult checkResult(QJsonObject &result, const QString &pageUrl,
                                               const QMap<QString, QString> &cookies);
    // The cookies of the page into "keltoCookie", each protected; nothing when they cannot be
    // protected (no Secret Service: one log line). Whether they were kept.
    static bool storeCookies(const QMap<QString, QString> &cookies);
};

// The library's one object.
TVCKeltoTVLoginInfo *keltoTvLoginInfo();
