#pragma once
// Fetches the maker's notices, keeps them for the process, and picks the newest valid notice not
// yet handled on this machine; the numbers handled are appended to "notice.bin" in the user folder.

#include <QMap>
#include <QObject>
#include <QSet>
#include <QVariantMap>

#include <functional>

class TVCNoticeHandler : public QObject {
public:
    static TVCNoticeHandler *instance();

    // Returns at once; callback runs later on the main thread with the notice to show (empty for
    // none), but not once the application object or receiver is gone.
    void requestNotice(QObject *receiver, const QString &url, const QString &hmacKey,
                       const std::function<void(const QVariantMap &notice)> &callback);
    // Merges a reply body (a JSON array of notices) into the kept notices.
    void parseNotices(const QByteArray &data);
    void loadSeenNotices();
    // The notice to show; the numbers handled on the way are appended to the cache file.
    QVariantMap takeNoticeToShow();

    static QString cacheFilePath();

private:
    TVCNoticeHandler() = default;

    QMap<qint32, QVariantMap> m_notices;
    QSet<qint32> m_handled;
};
