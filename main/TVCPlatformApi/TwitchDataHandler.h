#pragma once
// The channel handlers of Twitch and YouTube: each asks the platform who the signed-in account
// is and fills the channel record from the answer; YouTube first gets or renews its token.

#include "ChannelDataBaseHandler.h"

#include <QList>
#include <QPair>

#include <map>

namespace tvc::http {
struct Reply;
}

class TwitchDataHandler : public ChannelDataBaseHandler {
public:
    QString getPlatformName() override { return QStringLiteral("Twitch"); }
    void initialize() override;
    // A refresh asked for while one runs waits its turn, so every callback comes once, with the
    // record it was given.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override;
    // The picture of the running refresh's account.
    virtual void downloadUserIcon(const QString &url);
    // The picture of the account stored under uuid, taken while its refresh was the running one.
    void downloadUserIcon(const QString &uuid, const QString &url);

protected:
    virtual bool startUpdate();
    // Hands workingRecord to the running refresh's callback, then starts the next waiting one.
    void deliver();
    bool isBusy() const { return m_busy; }

    QVariantMap workingRecord;
    UpdateCallback callback;

private:
    void getChannelsInfostart();
    void failUsers(const tvc::http::Reply &reply);

    bool m_busy = false;
    QList<QPair<QVariantMap, UpdateCallback>> m_waiting;
};

class YoutubeHandler : public TwitchDataHandler {
public:
    using StepFunction = bool (YoutubeHandler::*)();

    QString getPlatformName() override { return QStringLiteral("YouTube"); }
    void resetData() override;
    bool runNextStep();
    void handleError(int statusCode);

protected:
    bool startUpdate() override;

private:
    void appendStep(StepFunction step);
    bool getTokenByCode();
    bool refreshToken();
    bool getChannelInfo();
    bool loadUserIcon();
    void parseChannelInfo(const QVariantMap &reply);
    // The token requests: the client's secret, the code and the refresh token go in the form
    // body, never in the URL.
    void postTokenForm(const QList<QPair<QString, QString>> &fields, bool refresh);

    std::map<int, StepFunction> steps;
    int m_nextStepKey = 0;
};
