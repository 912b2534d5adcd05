#pragma once
// The motion library's worker threads and their processors: adding the user's own files (probe,
// first frame, thumbnail file) and deleting own thumbnails. The tiles' thumbnail thread is the
// thumbnail cache's (TVCMotionThumbnailCache).

#include "MotionData.h"
#include "TVCResourcesProcessThread.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class QImage;

class TVCAddMyResourcesProcessor : public QObject {
    Q_OBJECT

public:
    // Error bits of addResource (0: added).
    enum Error : int {
        TooLarge = 1,        // 3840 x 2160 pixels or more
        ProbeFailed = 2,     // the media probe cannot open the file
        NoFirstFrame = 4,
        BadSuffix = 8,
        NotAFile = 16,
        ThumbnailFailed = 32,
    };

    // Checks and probes one user file; on success saves its thumbnail, caches it and emits
    // addResourceFinished. Runs on the add thread.
    int addResource(QObject *sourceUi, const QString &path);
    // Scales the first frame to cover 600 x 337 and saves it as PNG; false when saving fails.
    static bool saveThumbnail(const QImage &frame, const QString &thumbnailPath);

    // Sends a record still held back and the request's summary (end of a batch).
    void finishRequest(QObject *sourceUi, int error);

    // Tells whether the thread's queue holds no further job of sourceUi (set by the thread).
    std::function<bool(QObject *)> isLastOf;

signals:
    void addResourceFinished(QObject *sourceUi, MotionData md, bool isLast);
    void addResourcesFinished(QObject *sourceUi, int error);

private:
    QMap<QObject *, MotionData> m_pending;
};

class TVCDeleteMyResourcesProcessor : public QObject {
    Q_OBJECT

public:
    // Deletes the record's thumbnail when it lies directly in the motion folder and drops its
    // cached pixmaps. Runs on the delete thread.
    void deleteResource(QObject *sourceUi, const MotionData &md);
};

class TVCAddMyResourcesThread : public TVCResourcesBatchProcessThread<TVCAddMyResourcesProcessor, QString> {
public:
    TVCAddMyResourcesThread();
    ~TVCAddMyResourcesThread() override { stop(); }

protected:
    void process() override;

private:
    bool hasJobOf(QObject *sourceUi) const;
};

class TVCDeleteResourcesThread : public TVCResourcesBatchProcessThread<TVCDeleteMyResourcesProcessor, MotionData> {
public:
    ~TVCDeleteResourcesThread() override { stop(); }

protected:
    void process() override;
};
