#pragma once
// The AfreecaTV platform: the settings read from the broadcaster's settings page and the
// category tree, the title posted back, the ingest and key handed to the go-live chain, the
// share links and the refresh of the channel record.

#include "ChannelDataBaseHandler.h"
#include "TVCAPIAfreecaTV.h"
#include "TVCPlatformBase.h"

#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QVariantMap>

#include <functional>

class TVCPlatformAfreecaTV : public TVCPlatformBase {
    Q_OBJECT

public:
    using BoolCallback = std::function<void(bool ok)>;
    using RecordsCallback = ChannelDataBaseHandler::UpdateCallback;

    TVCPlatformAfreecaTV();
    ~TVCPlatformAfreecaTV() override;

    int getServiceType() const override { return 7; }
    bool isSupportChatWrite() override { return true; }
    // Runs the live-info dialog; the scraped ingest, key and title go to the base whatever its answer.
    void onPrepareLive(bool value) override;
    void onAlLiveStarted(bool value) override;
    void onLiveEnded() override;
    QString getShareUrl() override;
    QString getVodUrl() const override;
    QString getShareUrlEnc() override;
    QJsonObject getWebChatParams() override;
    QJsonObject getChatWriteParams() override;
    QJsonObject getLiveStartParams() override;

    // Loads the settings page, then the category path; callback once on the main thread.
    void requestDashborad(const BoolCallback &callback, QObject *receiver);
    void requestCategories(const BoolCallback &callback, QObject *receiver);
    // Posts a changed title (an unchanged one sends nothing).
    void saveSettings(const BoolCallback &callback, const QString &title);
    void updateLiveinfo(const BoolCallback &callback, QObject *receiver, const QString &title);
    const AfreecaTVSettingsData &getSettingsData() const { return liveInfoData; }
    // The broadcast's chat is private: disabled by the live status, or an access code is set.
    Q_INVOKABLE bool getIsChatDisabled();
    Q_INVOKABLE void setChatDisabled(bool disabled) { m_IsChatDisabled = disabled; }
    static QString buildShareUrl(const QString &userId, bool living);
    // 0 none, 1 network, 2 failure, 3 login expired.
    static int getApiResult(int httpStatusCode, QNetworkReply::NetworkError networkError);
    void showApiRefreshError(int kind);
    void showApiUpdateError(int kind);
    void showExpiredAlert(QWidget *parent);
    void clearLiveInfo(bool clear);

    // ---- the channel record's refresh (TVCPlatformAfreecaTV_Refresh.cpp)
    // The store's refresh, on the main thread: the callback answers exactly once; a refresh that
    // a newer one superseded, or whose platform went, answers with "channel_status" 0.
    void refreshChannel(const QVariantMap &record, const RecordsCallback &callback, bool clearLiveInformation);
    void requestChannelInfo(const QVariantMap &record, const RecordsCallback &callback);
    void requestUserNickName(const QVariantMap &record, const RecordsCallback &callback);
    void dealRequestChannelInfoSucceed(const QVariantMap &record, const QByteArray &body, const RecordsCallback &callback);
    void dealUserNickNameSucceed(const QVariantMap &record, const QByteArray &body, QList<QVariantMap> &records);
    // A profile image address with the scheme of the reply that carried it where it has none,
    // without the "?dummy" suffix.
    static QString normalizedImageUrl(const QString &image, const QString &replyScheme);

    AfreecaTVSettingsData liveInfoData;
    QList<AfreecaTVCategory> categoryList;
    bool m_IsChatDisabled = false;

signals:
    void closeDialogByExpired();

private:
    void showAlert(const QString &message);
    QString userId() const;
    // Whether the body is the script that sends the browser to AfreecaTV's login page.
    static bool isLoginRedirect(const QByteArray &body);

    int m_refreshGeneration = 0;
};
