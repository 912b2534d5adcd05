#pragma once
// least form until mqtt lands: the live-status client of a broadcast, as the coordinator calls it.

#include <QObject>
#include <QString>

class TVCMosquitto : public QObject {
    Q_OBJECT

public:
    explicit TVCMosquitto(QObject *parent = nullptr) : QObject(parent) {}
    // Without a configured broker there is no client: one log line, the live goes on.
    void start(const QString &videoSeq, bool withStatistics);
    void stop() {}

signals:
    void onMessage(const QString &topic, const QString &payload);
};
