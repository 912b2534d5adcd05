#pragma once
// The Twitch sign-in in the sign-in browser, OAuth's implicit grant: the token arrives in the
// redirect address.

#include "frontkit-login.h"

#include <QMap>

class TVCTwitchLoginInfo final : public TVCLoginInfo {
public:
    int type() const override { return 1; }
    int id() const override { return 0; }
    QString name() const override;
    QString icon(int kind) const override;
    ChannelSupport channelSupport() const override { return ChannelSupportSingle; }
    // Purpose 2 only.
    bool loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const override;
    QString rtmpUrl() const override { return QStringLiteral("httpffefe"); }

    // The authorize address of the configured endpoint, client and redirect.
    static QString authorizeUrl();
    static TVCResultCheckingResult checkResult(QJsonObject &result, const QString &pageUrl,
                                               const QMap<QString, QString> &cookies);
};

TVCTwitchLoginInfo *twitchLoginInfo();
