#pragma once
// The chat window's tab table (indexes 0 All … 9 Other): names, page addresses, start scripts,
// style sheets and texts of each tab, and the chat pages' font-scale steps.

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <string>

class TVCChatHelper : public QObject {
    Q_OBJECT

public:
    enum Index { All = 0, Rtmp = 1, Twitch = 2, YouTube = 3, Facebook = 4, KeltoTv = 5, Zorbi = 6, AfreecaTv = 7,
                 KeltoShopping = 8, Other = 9 };

    static TVCChatHelper *instance();

    std::string getChatUrl(int index, const QVariantMap &record) const;
    std::string getLocalPageUrl(const QString &path) const;
    std::string getMqttChatUrl(const QString &platformId) const;
    std::string getKeltoChatUrl(const QString &platformId) const;
    std::string getYoutubeChatUrl(const QString &broadcastId) const;
    QString getChatScript(int index) const;
    QString getYoutubeBackupDisableScript() const;
    int getPlatformIndex(const QVariantMap &record) const;
    QString getTabPlatformName(int index) const;
    // The tab name, or with objectName its lower-case form without blanks.
    std::string getTabName(int index, bool objectName = false) const;
    QString getTabStyleSheet(const QString &objectName, const QString &stem) const;
    bool isSupportedPlatform(int index) const;
    // The Twitch and YouTube tabs are local pages while their platform's chat address is not set.
    bool isLocalChatPage(int index) const;
    bool hasTwitchChatAddress() const;
    bool hasYoutubeChatAddress() const;
    // The first selected platform channel of the tab goes into record; unchanged when none.
    void findChannelRecord(int index, QVariantMap &record) const;
    QString getRtmpPlaceholderText() const;
    bool getUnsupportedToastText(QString &text) const;
    void notifyTabShown(int index) const;
    void deletePannelCookies(const QString &panelName) const;
    // Whether a page address is one of the program's own chat pages (a local file under
    // data/talvo-studio/chat/ beside the program): only those get the bridge.
    bool isLocalChatPageUrl(const QString &url) const;

    // ---- font scale
    int getFontZoomScale() const;
    int getNextScale(bool larger) const;
    // 1 at the largest step, 2 at the smallest, 0 otherwise.
    int scaleLimitState(int scale) const;
    void sendFontScaleSize(int scale) const;
    const QList<int> &scaleSteps() const { return m_scales; }

private:
    TVCChatHelper() = default;

    const QList<int> m_scales{75, 85, 100, 115, 125, 150, 175, 200, 250, 300, 400, 500};
};
