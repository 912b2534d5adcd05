#pragma once
// Delivers a reply's end (status, body, error) to callbacks with an optional time-out, saves
// reply bodies to files, and offers the small texts the installer's requests need.

#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class TVCHttpHelper {
public:
    using SuccessCallback = std::function<void(QNetworkReply *, int, const QByteArray &, void *)>;
    using FailureCallback =
        std::function<void(QNetworkReply *, int, const QByteArray &, QNetworkReply::NetworkError, void *)>;
    using FinishedCallback = FailureCallback;
    using FileCallback = std::function<void(bool, const QString &, void *)>;
    using FileListCallback = std::function<void(const QList<QPair<bool, QString>> &, void *)>;

    // The reply is handled once and deleted afterwards; a receiver's destruction aborts it and
    // runs no callback. timeoutMs <= 0: no time-out.
    static void connectFinished(QNetworkReply *reply, QObject *receiver, const SuccessCallback &success,
                                const FailureCallback &failure, const FinishedCallback &finished,
                                void *context = nullptr, int timeoutMs = 0);

    static void downloadFile(QNetworkReply *reply, QObject *receiver, const QString &saveDir,
                             const FileCallback &callback, const QString &prefix, const QString &fileName,
                             const QString &failureText, void *context, int timeoutMs, bool useContentType);
    static void downloadFiles(const QList<QNetworkReply *> &replies, QObject *receiver, const QString &saveDir,
                              const FileListCallback &callback, const QString &prefix,
                              const QStringList &fileNames, const QString &failureText, void *context,
                              int timeoutMs, bool useContentType);
    // Wait in a local event loop; the thread's other events keep running.
    static QPair<bool, QString> downloadFileSync(QNetworkReply *reply, QObject *receiver, const QString &saveDir,
                                                 const QString &prefix, const QString &fileName,
                                                 const QString &failureText, int timeoutMs, bool useContentType);
    static QList<QPair<bool, QString>> downloadFilesSync(const QList<QNetworkReply *> &replies, QObject *receiver,
                                                         const QString &saveDir, const QString &prefix,
                                                         const QStringList &fileNames,
                                                         const QString &failureText, int timeoutMs,
                                                         bool useContentType);

    // Writes body to saveDir/prefix+name; path gets the path used. A name taken from the URL that
    // would leave the folder (".", "..", a separator) or is empty becomes a UUID.
    static bool saveFile(QNetworkReply *reply, const QString &saveDir, const QString &prefix,
                         const QString &fileName, const QByteArray &body, bool useContentType, QString &path);

    static QString getFileName(const QString &path);
    static QString getSuffix(const QString &fileName);
    static void removeSuffix(QString &fileName);
    static QString getFileNameByContentType(const QString &contentType, const QString &fileName);
    static QString getContentTypeBySuffix(const QString &path);
    static QString getLocalIPv4();
    static QString getUserAgent();
};
