#pragma once
// The afreecaTV sign-in in the sign-in browser: once its pages reach the redirect address, every
// cookie of the page makes the result's cookie text.

#include "frontkit-login.h"

#include <QMap>

class TVCAfreecaTVLoginInfo final : public TVCLoginInfo {
public:
    int type() const override { return 2; }
    int id() const override { return 10; }
    QString name() const override;
    QString icon(int kind) const override;
    ChannelSupport channelSupport() const override { return ChannelSupportSingle; }
    bool loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const override;
    QString rtmpUrl() const override { return QString(); }

    static TVCResultCheckingResult checkResult(QJsonObject &result, const QString &pageUrl,
                                               const QMap<QString, QString> &cookies);
};

TVCAfreecaTVLoginInfo *afreecaTvLoginInfo();
