#pragma once
// The YouTube sign-in: Google's authorisation-code flow in the user's own browser, with the
// redirect to a local callback server. The authorisation address carries a random state that the
// callback must bring back; any other request to the server is ignored and the sign-in waits on,
// for a bounded time. Every sign-in is answered once: by the redirect, the bound, or a cancel.

#include "frontkit-login.h"

#include <QPointer>
#include <QWidget>

class TVCYoutubeLoginInfo final : public TVCLoginInfo {
public:
    ~TVCYoutubeLoginInfo() override;

    int type() const override { return 2; }
    int id() const override { return 1; }
    QString name() const override;
    QString icon(int kind) const override;
    ChannelSupport channelSupport() const override { return ChannelSupportSingle; }
    ImplementType loginWithAccountImplementType() const override { return ImplementAsync; }
    // Every purpose the same; returns once the browser is asked to open. A sign-in asked for while
    // one waits cancels that one and starts anew, with a new server and state.
    void loginWithAccountAsync(const LoginCallback &done, UseFor purpose, QWidget *parent) const override;
    QString rtmpUrl() const override { return QString(); }

    // The waiting sign-in, if any, fails: its server closes and its caller gets false.
    void cancelSignIn() const;

    // "127.0.0.1:<port>" while a callback server waits; "" when idle.
    QString serverAddress() const { return m_serverAddress; }
    static QString authorizationUrl(const QString &serverAddress, const QString &state);
    // How long a sign-in waits for the browser's redirect (frontkit's bound unless set).
    static void setWaitMs(int ms);

private:
    bool onCallback(const QString &address, const QJsonObject &query) const;
    void onExpired() const;
    // The waiting caller, taken once; the object goes back to idle.
    LoginCallback takeWaiting() const;
    // Where no system browser opens: the address, selectable, in a box.
    void tellToOpenByHand(const QString &address, QWidget *parent) const;
    // Where one was started: the same address in a box beside the wait, for a browser that was
    // started but shows nothing; it goes when the sign-in ends.
    void showAddressWhileWaiting(const QString &address, QWidget *parent) const;

    // Changed by the sign-in flow, which runs on the main thread only.
    mutable QString m_serverAddress;
    mutable QString m_state;
    mutable LoginCallback m_done;
    mutable QPointer<QWidget> m_waitingView;
};

TVCYoutubeLoginInfo *youtubeLoginInfo();
