#pragma once
// The sign-in of the maker's community service, CIRKLO, in the sign-in browser, OAuth's
// authorisation code: the code arrives in the redirect address and the studio exchanges it.

#include "frontkit-login.h"

#include <QMap>

class TVCCirkloLoginInfo final : public TVCLoginInfo {
public:
    int type() const override { return 2; }
    int id() const override { return 9; }
    QString name() const override;
    QString icon(int kind) const override;
    ChannelSupport channelSupport() const override { return ChannelSupportSingle; }
    bool loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const override;
    QString rtmpUrl() const override { return QString(); }

    // The configured template with the client id for "%1", then the redirect for "%2".
    static QString loginUrl();
    static TVCResultCheckingResult checkResult(QJsonObject &result, const QString &pageUrl,
                                               const QMap<QString, QString> &cookies);
};

TVCCirkloLoginInfo *cirkloLoginInfo();
