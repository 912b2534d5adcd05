#pragma once
// The video service's records: an official profile, a board (or a group title of boards), a live
// (a schedule or the new live the user fills in), and the process-wide region data.

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QVariantMap>

struct ZorbiProfile {
    QString memberId;
    QString channelCode;
    QString nickname;
    bool joined = false;
    QString profileImageUrl;
    QString memberType;
    QString officialProfileType;
    bool hasMultiProfiles = false;
    QString officialName;

    ZorbiProfile() = default;
    explicit ZorbiProfile(const QJsonObject &json);
    bool isChosen() const { return !memberId.isEmpty(); }
    // The channel record's form; memberType is not stored.
    QVariantMap profileToVariantMap() const;
};

struct ZorbiBoard {
    qint32 isGroupTitle = 0;
    qint32 boardId = 0;
    QString title;
    QString groupTitle;
    QString boardType;
    bool payRequired = false;
    bool expose = true;
    QString channelCode;
    QJsonArray includedCountries;
    QJsonArray excludedCountries;
    QString readAllowedLabel;

    ZorbiBoard() = default;
    // A group title reads only "groupTitle"; a board reads its keys, expose false unless given.
    ZorbiBoard(const QJsonObject &json, bool isGroupTitle);
    bool isChosen() const { return boardId > 0; }
};

struct ZorbiLiveData {
    QString videoSeq;
    QString liveVideoSeq;
    QString title;
    qint32 onAirStartAt = 0;
    QString startTimeFull;
    QString startTimeShort;
    qint32 willEndAt = 0;
    QString streamKey;
    QString streamUrl;
    QString thumb;
    QPixmap thumbnailImage;
    QString exposeStatus;
    QString channelCode;
    bool isNewLive = true;
    bool notEnded = true;
    ZorbiBoard board;
    ZorbiProfile author;
};

// The service's gcc, language and locale, the country names and the notices shown; made on first
// use, kept until exit, touched on the main thread only.
struct ZorbiRegionData {
    QString gcc = QStringLiteral("KR");
    QString lang = QStringLiteral("ko");
    QString locale = QStringLiteral("ko_KR");
    // Set once the region request was answered; until then every refresh asks again.
    bool initRequested = false;
    QMap<QString, QString> countries;
    QMap<QString, bool> notices;

    static ZorbiRegionData &instance();
};
