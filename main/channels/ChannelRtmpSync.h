#pragma once
// Keeps the user's custom RTMP channels in step with the maker's server: add, change and delete
// requests for single channels, and the reconciliation of the local records with the server's list.

#include <QByteArray>
#include <QJsonObject>
#include <QRunnable>
#include <QSet>
#include <QString>
#include <QVariantMap>

namespace tvc::http {
struct Reply;
}

namespace ChannelData {

// False only when there is no signed-in session (nothing sent).
bool addRTMP(const QString &uuid);
bool updateRTMP(const QString &uuid);
bool removeRTMP(const QString &uuid);
// Runs on the store's thread; the reconciliation follows on a pool thread.
void updateAllRTMPs();

// The add and change body of the stored record; an empty object for a uuid not stored.
QJsonObject createRtmpJson(const QString &uuid);
// Error records for a failed request (nothing when enabled is false).
void handleRtmpRequestError(const tvc::http::Reply &reply, const QByteArray &body, bool enabled);
void handleRtmpRequestError(int httpStatus, int networkError, const QByteArray &body, bool enabled);

class RtmpRun : public QRunnable {
public:
    explicit RtmpRun(const QByteArray &body) : m_body(body) {}
    ~RtmpRun() override;
    void run() override;

private:
    void syncRtmpItem(const QVariantMap &keyMap, QMap<QString, QVariantMap> &snapshot, QSet<QString> &seen,
                      const QVariant &entry);
    void removeDeletedRtmps(const QMap<QString, QVariantMap> &snapshot, const QSet<QString> &seen);

    QByteArray m_body;
};

} // namespace ChannelData
