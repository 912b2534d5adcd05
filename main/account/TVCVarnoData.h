#pragma once
// The process-wide store of the remote configuration: one JSON document (the cache
// "TalvoCast/user/varno.json", else the fallback "data/talvo-studio/user/varno.json" beside the
// program, else built-in defaults) read into typed values on demand. It accepts a configuration
// reply for the pending request URL but sends no request itself.

#include "frontkit.h"
#include "frontkit-callbacks.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

class TVCVarnoData : public QObject {
    Q_OBJECT

public:
    static TVCVarnoData *instance();

    BlacklistInfo getBlacklistInfo();
    CommonInfo getCommon();
    // gatewayUrl is the setting "GatewayAddress" (or "DevGatewayAddress" on the development
    // server) of services.ini. Any thread.
    Connection getConnection();
    ZorbiNotice getZorbiReorganizationNotice();
    int getMultiplePlatformMaxBitrate();
    QString getShoppingExtractionNoticeUrl();
    QString getShoppingVoluntaryReviewUrl();
    QStringList getKeltoPlatformWhiteList();
    const QMap<QString, QString> &getShoppingServiceNotes();
    const QMap<QString, QString> &getShoppingOperationPolicy();
    const QMap<QString, QString> &getShoppingTermsOfUse();
    QMap<int, RtmpDestination> getRtmpDestination();
    QMap<QString, SnsCallbackUrl> getSnsCallbackUrls();
    const QVariantMap &getRtmpResolutionFps() const { return m_rtmpResolutionFps; }
    const QMap<QString, QString> &getOpenSourceLicense() const { return m_openSourceLicense; }
    const QVariantMap &getPlatformVersionInfo() const { return m_platformVersionInfo; }
    bool getH265() const { return m_h265; }
    int getCameraAutoRestartTimes() const { return m_cameraAutoRestartTimes; }
    // A share of dropped frames (0.5 is half) above which dropping is an error.
    float getDropNetworkFramePercentThreshold() const { return m_dropNetworkThreshold; }
    float getDropRenderingFramePercentThreshold() const { return m_dropRenderingThreshold; }
    float getDropEncodingFramePercentThreshold() const { return m_dropEncodingThreshold; }
    int getBufferedDurationMs() const { return m_bufferedDurationMs; }
    // Any thread: the UI-block watchdog reads it from its own.
    int getUiBlockingTimeS() const { return m_uiBlockingTimeS.load(); }
    // Milliseconds; 30000 unless the document gives a value (loaded first when empty).
    int getInitialFailedAutoExitTime();
    // Whether the URL contains a match of a whitelist pattern (wildcards, any letter case).
    bool isPresetRtmp(const QString &url);

    // Loads the document when it is empty (cache, else fallback file), and again when the cache
    // file was written since it was read (a configuration downloaded later).
    void loadVarnoFile();
    // The URL of the configuration request whose reply onReplyResultData accepts; set by
    // whoever sends that request.
    void setPendingRequestUrl(const QString &url);
    QString pendingRequestUrl() const;
    // Test seam: forgets the document, so that the next load reads the files again.
    void clearDocument();

public slots:
    void initVarnoData();
    void onReplyResultData(int statusCode, QString url, QByteArray array);
    void onReplyErrorData(int statusCode, QString url, QString body, QString errorInfo);

signals:
    void finished();
    void initVarnoDataFinished();
    void initH265Finished();
    void initCameraRestartTimesFinished();

private:
    TVCVarnoData();
    QByteArray document() const;
    void setDocument(const QByteArray &data);
    // Reads the cache file into the document; the document stays when it cannot be opened.
    void rereadCache();
    // Loads what is new, then whether the document changed since `seen` (which it updates).
    bool documentChangedSince(quint64 &seen);

    void initCommon();
    void initSnsCallbackUrls();
    void initOpenSourceLicense();
    void initRtmpDestination();
    void initConnection();
    void initBlacklist();
    void initH265();
    void initBorderless();
    void initCameraRestartTimes();
    void initThresholds();
    void initUiBlockingTime();
    void initZorbiNotice();
    void initTextMap(const char *key, QMap<QString, QString> &target);
    void initMultiplePlatformMaxBitrate();
    void initPlatformVersionInfo();
    void initKeltoPlatformWhiteList();
    void initCountryUrl(const char *key, QString &target);
    void initInitialFailedAutoExitTime();

    mutable std::mutex m_mutex;
    QByteArray m_document;
    // Bumped at every new document: the values read on demand follow it.
    quint64 m_generation = 0;
    // The cache file's time and size when last read.
    std::pair<qint64, qint64> m_cacheStamp{-1, -1};
    QString m_pendingUrl;
    CommonInfo m_common;
    Connection m_connection;
    QMap<QString, SnsCallbackUrl> m_snsCallbackUrls;
    QMap<int, RtmpDestination> m_rtmpDestinations;
    QVariantMap m_rtmpResolutionFps;
    QMap<QString, QString> m_openSourceLicense;
    ZorbiNotice m_zorbiNotice;
    BlacklistInfo m_blacklist;
    bool m_blacklistUnread = true;
    QMap<QString, QString> m_shoppingOperationPolicy;
    QMap<QString, QString> m_shoppingTermsOfUse;
    QMap<QString, QString> m_shoppingServiceNotes;
    int m_multiplePlatformMaxBitrate = 0;
    bool m_h265 = false;
    QVariantMap m_platformVersionInfo;
    QStringList m_platformWhiteList;
    QString m_shoppingVoluntaryReviewUrl;
    QString m_shoppingExtractionNoticeUrl;
    int m_cameraAutoRestartTimes = 3;
    float m_dropNetworkThreshold = 0.5f;
    float m_dropRenderingThreshold = 0.5f;
    float m_dropEncodingThreshold = 0.5f;
    int m_bufferedDurationMs = 3000;
    std::atomic<int> m_uiBlockingTimeS{5};
    std::optional<int> m_initialFailedAutoExitTime;
    // The document generation each value read on demand was last read from.
    quint64 m_bitrateSeen = 0;
    quint64 m_extractionSeen = 0;
    quint64 m_reviewSeen = 0;
    quint64 m_whiteListSeen = 0;
    quint64 m_notesSeen = 0;
    quint64 m_policySeen = 0;
    quint64 m_termsSeen = 0;
    quint64 m_destinationsSeen = 0;
    quint64 m_snsSeen = 0;
};
