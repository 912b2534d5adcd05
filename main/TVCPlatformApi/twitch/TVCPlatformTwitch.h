#pragma once
// The Twitch platform: one object for every Twitch channel of the process. Its live-info dialog
// loads and saves the channel through the Helix and ingest requests below; while a broadcast goes
// straight to Twitch it polls the viewer count, and at the end it reads the broadcast's video link.

#include "TVCPlatformBase.h"
#include "TVCPlatformRequests.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <cstdint>
#include <string>
#include <vector>

namespace tvc::http {
struct Reply;
struct Request;
} // namespace tvc::http

// One Twitch ingest server of the directory's list.
struct TwitchIngestServer {
    int32_t id = 0;
    // The first server's name carries the recommendation text before it.
    std::string name;
    // An RTMP address ending in "/{stream_key}".
    std::string urlTemplate;
    bool isDefault = false;
};

class TVCPlatformTwitch : public TVCPlatformBase {
    Q_OBJECT

public:
    TVCPlatformTwitch();
    ~TVCPlatformTwitch() override;

    int getServiceType() const override { return 1; }
    bool isSupportChatWrite() override { return true; }
    // Runs the live-info dialog over the main window; only an accepted dialog passes true on.
    void onPrepareLive(bool value) override;
    // Starts the viewer polls of a broadcast that goes straight to Twitch.
    void onAlLiveStarted(bool value) override;
    // Stops the polls; a direct broadcast reads its video link before the chain goes on.
    void onLiveEnded() override;
    // "share_url" of the store's current record; empty once the store has none.
    QString getShareUrl() override;
    QString getVodUrl() const override { return vodUrl; }
    QString getShareUrlEnc() override;
    QString getVodUrlEnc() override;
    // The base's entries and "clientId".
    QJsonObject getWebChatParams() override;
    // The base's entries and "simulcastChannel", the broadcaster's name.
    QJsonObject getLiveStartParams() override;

    // ---- the requests (TVCPlatformTwitch_Requests.cpp); results come through the signals.
    // A category search; onGetCategory carries the reply (empty on failure) and the text.
    void requestCategory(const QString &text);
    // The load chain of the dialog: channel, stream key, ingest list; onGetChannel, then onGetServer.
    void requestChannel(bool showAlert);
    void requestStreamKey(bool showAlert);
    void requestServer(bool showAlert);
    void responseServerSuccessHandler(const QJsonDocument &doc, bool showAlert, int statusCode, const QByteArray &body);
    // streamUrl from the selected server's template, without "/{stream_key}".
    void applySelectedServer();
    // What the dialog's OK saves: the channel when title or category changed, and the server.
    void updateChannelInfo(const std::string &title, const std::string &category, const std::string &categoryId,
                           int serverIndex);
    void requestUpdateChannel(const std::string &title, const std::string &category, const std::string &categoryId);
    void requestStatisticsInfo();
    void requestVideos();
    std::vector<std::string> getServerNames() const;
    int getSelectedServerIndex() const { return selectedServerIndex; }
    QVariantMap getHeaders() const;
    // The result of a failed request: by the network error first, then by the HTTP status.
    static TVCPlatformApiResult getApiResult(int statusCode, int networkError);
    void showRequestError(TVCPlatformApiResult result);
    void showUpdateChannelError(TVCPlatformApiResult result, const QString &body);

    // Position of the chosen server in servers; -1 none.
    int32_t selectedServerIndex = 0;
    // Fetched once per object.
    std::vector<TwitchIngestServer> servers;
    QTimer statisticsTimer;
    // The first video Twitch lists for the channel after a direct broadcast; cleared when a
    // broadcast prepares, so a broadcast never carries the previous one's link.
    QString vodUrl;
    // The viewer poll interval; tests shorten it.
    int statisticsIntervalMs = 5000;

signals:
    void onGetChannel(TVCPlatformApiResult result);
    void onGetServer(TVCPlatformApiResult result);
    void onUpdateChannel(TVCPlatformApiResult result);
    void onGetCategory(QJsonObject content, QString request);
    void closeDialogByExpired();

private:
    // The request every Helix and ingest call starts from: the platform as receiver, on the main
    // thread, frontkit's time-out.
    tvc::http::Request baseRequest(const QUrl &url) const;
    // A Helix GET of the channel's "user_id" (streams, videos), logged with the id masked.
    tvc::http::Request userRequest(const QString &helixPath) const;
    // The API address and client id, or the ingest directory's address: the first missing
    // setting's name, empty when all are set.
    QString missingApiSetting() const;
    // Alerts that a setting is missing (with showAlert) and answers through the signal.
    void failNotConfigured(const QString &setting, bool showAlert, bool server);
    void showAlert(const QString &message);
    // Asks the expired-login question; OK closes the dialog and marks the channel expired.
    void showExpiredAlert();
    // The channel request's and the stream key's non-JSON and failed answers.
    void failLoad(const char *operation, const tvc::http::Reply &reply, bool json, bool showAlert);
    // The base's live-ended step, queued onto the platform's thread.
    void continueLiveEnded();
};
