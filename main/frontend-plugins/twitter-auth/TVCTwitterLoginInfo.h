#pragma once
// Twitter's entry among the platforms: a name and a picture, no sign-in.

#include "frontkit-login.h"

class TVCTwitterLoginInfo final : public TVCLoginInfo {
public:
    int type() const override { return 1; }
    int id() const override { return 4; }
    QString name() const override;
    QString icon(int kind) const override;
    // No purpose is served.
    bool loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const override;
};

TVCTwitterLoginInfo *twitterLoginInfo();
