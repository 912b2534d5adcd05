#pragma once
// The sign-in of the maker's video service, ZORBI, in the sign-in browser: three cookies of its
// pages make the result's token text.

#include "frontkit-login.h"

#include <QMap>

class TVCZorbiLoginInfo final : public TVCLoginInfo {
public:
    int type() const override { return 2; }
    int id() const override { return 8; }
    QString name() const override;
    QString icon(int kind) const override;
    ChannelSupport channelSupport() const override { return ChannelSupportSingle; }
    bool loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const override;
    QString rtmpUrl() const override { return QString(); }

    static TVCResultCheckingResult checkResult(QJsonObject &result, const QString &pageUrl,
                                               const QMap<QString, QString> &cookies);
};

TVCZorbiLoginInfo *zorbiLoginInfo();
