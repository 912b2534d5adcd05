#pragma once
// One YouTube broadcast as the program keeps it: the broadcast's own fields, its bound stream's
// ingest, the video fields the broadcast resource lacks, and the thumbnail shown and uploaded.

#include <QJsonObject>
#include <QPixmap>
#include <QString>

#include <cstdint>

struct TVCYoutubeBroadcastData {
    QString boundStreamId;
    // The broadcast's id, which is also its video's id.
    QString id;
    QString title;
    QString description;
    // snippet.scheduledStartTime, else snippet.publishedAt; the epoch's own text is kept empty.
    QString startTimeText;
    QString startTimeUtcText;
    QString startTimeShortText;
    QString liveChatId;
    // As YouTube sends it ("public") or one of the platform's values ("Public").
    QString privacyStatus;
    QString categoryId;
    // The bound stream's key and RTMP address.
    QString streamName;
    QString ingestionAddress;
    int64_t startTime = 0;
    bool enableAutoStart = true;
    bool enableAutoStop = true;
    // A broadcast the program creates when the live starts; false for one read from YouTube.
    bool isNormalLive = true;
    bool madeForKids = false;
    bool isKidsSet = false;
    bool isCaptionsOn = false;
    QJsonObject contentDetails;
    QJsonObject liveStream;
    // The video's status without the keys the program writes itself, and its kept snippet keys.
    QJsonObject statusExtras;
    QJsonObject snippetExtras;
    // 0 low, 1 normal, 2 ultra-low.
    int latency = 0;
    QString thumbnailUrl;
    QPixmap thumbnail;

    // A scheduled broadcast from a liveBroadcast resource; the video's fields come later.
    static TVCYoutubeBroadcastData fromBroadcastJson(const QJsonObject &broadcast);
    // The video's extra status and snippet fields (setVideoExtras keeps other snippet keys).
    void setVideoExtras(const QJsonObject &video);
    // thumbnails.medium.url of the snippet, when it has one.
    void parseThumbnails(const QJsonObject &snippet);

    // "latencyPreference" texts: 0 "low", 1 "normal", 2 "ultraLow"; any other text reads as 0.
    static QString latencyText(int latency);
    static int latencyFromText(const QString &text);
};
