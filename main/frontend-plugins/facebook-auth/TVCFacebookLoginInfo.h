#pragma once
// The Facebook sign-in in the sign-in browser, OAuth's implicit grant on the Graph API's dialog:
// the token arrives in the redirect address.

#include "frontkit-login.h"

#include <QMap>

class TVCFacebookLoginInfo final : public TVCLoginInfo {
public:
    int type() const override { return 3; }
    int id() const override { return 2; }
    QString name() const override;
    QString icon(int kind) const override;
    ChannelSupport channelSupport() const override { return ChannelSupportMultiple; }
    // Purpose 2 only.
    bool loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const override;
    QString rtmpUrl() const override { return QString(); }

    // The dialog address of the configured endpoint, client and redirect.
    static QUrl dialogUrl();
    static TVCResultCheckingResult checkResult(QJsonObject &result, const QString &pageUrl,
                                               const QMap<QString, QString> &cookies);
};

TVCFacebookLoginInfo *facebookLoginInfo();
