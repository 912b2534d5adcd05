#pragma once
// The sign-in of the maker's shopping-live service: a dialog picks the maker's account or the
// store sign-in, then the sign-in browser runs until the maker's three cookies appear or a page
// of the service's sign-in hosts ends it through an app link that carries the token.

#include "frontkit-login.h"

#include <QMap>
#include <QStringList>

class TVCKeltoShoppingLiveLoginInfo final : public TVCLoginInfo {
public:
    // What the check keeps across the pages of one browser run.
    struct CheckState {
        // Set when an app link came without a token: purpose 2 then starts over.
        bool relogin = false;
        // Lower-case hosts whose pages may end the sign-in through an app link.
        QStringList signInHosts;
        // The last web page reached (the first page at the start): the page an app link comes from.
        QString lastPage;
    };

    int type() const override { return 6; }
    int id() const override { return 12; }
    QString name() const override;
    QString icon(int kind) const override;
    ChannelSupport channelSupport() const override { return ChannelSupportNone; }
    // Purposes 2 and 4.
    bool loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const override;
    QString rtmpUrl() const override { return QString(); }

    static TVCResultCheckingResult checkResult(QJsonObject &result, const QString &pageUrl,
                                               const QMap<QString, QString> &cookies, CheckState &state);
    // The hosts of the setting, trimmed and in lower case.
    static QStringList signInHosts();
};

TVCKeltoShoppingLiveLoginInfo *keltoShoppingLiveLoginInfo();
