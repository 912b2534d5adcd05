#pragma once
// The parent end of a task link: starts a task program, hands it its attributes when it binds,
// and passes on its progress reports, its final report and its end.

#include "subtask_global.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QProcess;

namespace tvc::task::mainproc {

class TaskLink;

class SUBTASK_API TaskProcess : public QObject {
    Q_OBJECT
public:
    explicit TaskProcess(QObject *parent = nullptr);
    // A task still running is killed (by its process id) and waited for.
    ~TaskProcess() override;

    // False when the link cannot listen or the program cannot be started (error() says which).
    bool start(const QString &program, const QStringList &arguments, const QHash<QString, QVariant> &attrs);
    bool isRunning() const;
    qint64 processId() const;
    void kill();
    QString error() const { return m_error; }

signals:
    void progress(int value, const QString &text);
    void reported(int code, const QHash<QString, QVariant> &result, const QString &message);
    // The program ended, after every message it sent has been passed on; `reported` whether a
    // final report came.
    void finished(int exitCode, bool reported);

private:
    void onMessage(int type, const QJsonObject &msg);
    void finishWhenDrained();

    std::shared_ptr<TaskLink> m_link;
    QProcess *m_process = nullptr;
    QHash<QString, QVariant> m_attrs;
    QString m_error;
    int m_exitCode = 0;
    bool m_processEnded = false;
    bool m_linkOpen = false;
    bool m_everConnected = false;
    bool m_graceStarted = false;
    bool m_reported = false;
    bool m_finished = false;
};

} // namespace tvc::task::mainproc
