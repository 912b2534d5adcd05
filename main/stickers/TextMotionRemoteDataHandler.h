#pragma once
// The text-motion resources' state: tells when a check or download of them ended.

#include <QObject>

class TextMotionRemoteDataHandler : public QObject {
    Q_OBJECT

public:
    static TextMotionRemoteDataHandler *instance();

signals:
    void loadedTextmotionRes(bool isSuccess);

private:
    TextMotionRemoteDataHandler() = default;
};
