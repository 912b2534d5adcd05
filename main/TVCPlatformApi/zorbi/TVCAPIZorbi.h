#pragma once
// The video service's API class; the image downloads here are shared by every platform's dialog:
// a GET into a file of the program's temporary cache folder, bound to a receiver.

#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class TVCAPIZorbi : public QObject {
    Q_OBJECT

public:
    using DownloadCallback = std::function<void(bool ok, const QString &filePath)>;

    // Downloads url into a new file of the temporary cache folder and calls back on the main
    // thread while receiver exists. With forceRefresh no cache answers ("Cache-Control: no-store,
    // max-age=0" and an empty "If-Modified-Since"). An empty url calls back at once with (false, "").
    static void downloadImageAsync(QObject *receiver, const QString &url, const DownloadCallback &callback,
                                   bool forceRefresh = false);
    // The same download, waited for in a local event loop until it ends or its time-out runs out,
    // or the receiver goes: (success, file path).
    static QPair<bool, QString> downloadImageSync(QObject *receiver, const QString &url);
};
