#pragma once
// The update road of the launcher: downloads the offered package, its SHA-256 and its detached
// Ed25519 signature into TalvoCast/updates/, checks all three, unpacks it confined, writes
// updateSession.ini beside it and starts the package's installer with "update" and its folder.
// Nothing downloaded is unpacked before its signature verified against a key built into the
// program, and only https or loopback sources are used.

#include <QFile>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class UpdateDownload : public QObject {
    Q_OBJECT
public:
    UpdateDownload(const QUrl &packageUrl, const QString &version, const QString &session,
                   QObject *parent = nullptr);

    // $XDG_CONFIG_HOME/TalvoCast/updates.
    static QString updatesFolder();
    void start();

signals:
    // ok: the installer runs; otherwise why not (nothing of the package was started).
    void finished(bool ok, const QString &why);

private:
    QNetworkReply *fetch(const QUrl &url, const std::function<void(QNetworkReply *)> &done);
    // Appends what arrived of the package to its file; false once a write failed.
    bool saveArrived(QNetworkReply *reply);
    void onDigest(QNetworkReply *reply);
    void onSignature(QNetworkReply *reply);
    void onPackage(QNetworkReply *reply);
    // Writes the reason into the studio's note (SetupRecords::writeUpdateNote) and reports the failure.
    void fail(const QString &why);

    QUrl m_packageUrl;
    QString m_version;
    QString m_session;
    QByteArray m_digest;
    QByteArray m_signature;
    QFile m_package;
    bool m_saveFailed = false;
    QNetworkAccessManager *m_manager = nullptr;
};
