#pragma once
// Small tools the main program uses around Qt: running work on a worker thread while the user
// interface keeps processing events, edit-end tests, deleting layouts, and the stream operators
// through which scenes and scene items travel in Qt's meta-type streams.

#include <obs.hpp>

#include <QDataStream>
#include <QThread>

#include <functional>
#include <memory>

class QEvent;
class QLayout;

// A thread that calls its callable once.
class QuickThread : public QThread {
    Q_OBJECT

public:
    explicit QuickThread(std::function<void()> func) : func(std::move(func)) {}

protected:
    void run() override { func(); }

private:
    std::function<void()> func;
};

// A new thread, not yet started, owning a copy of func; the caller deletes it after it finished.
QThread *CreateQuickThread(std::function<void()> func);
// Runs func on a worker thread and returns when it has finished, processing user-interface
// events meanwhile; with the blocking message on, a message window with title and text shows
// while it waits. func must not touch widgets.
void ExecuteBlocking(std::function<void()> func, const QString &title, const QString &text);
// Only the main thread sets it.
void SetBlockingMessageEnabled(bool enable);
// The number of ExecuteBlocking calls waiting now; the main window defers its close while above 0.
int GetBlockingCallCount();
// Work that processes events while it runs (a collection load) counts as a blocking call for as
// long as this lives, so that the close waits for it too.
class BlockingCallScope {
public:
    BlockingCallScope();
    ~BlockingCallScope();
    BlockingCallScope(const BlockingCallScope &) = delete;
    BlockingCallScope &operator=(const BlockingCallScope &) = delete;
};

bool IsEscapeKeyPress(QEvent *event);
// The release of Tab, Backtab, Return or Enter, or a focus-out.
bool IsEditingFinishedEvent(QEvent *event);

// Deletes the layout, its nested layouts and every widget in them.
void DeleteLayout(QLayout *layout);

QDataStream &operator<<(QDataStream &out, const OBSScene &scene);
QDataStream &operator>>(QDataStream &in, OBSScene &scene);
QDataStream &operator<<(QDataStream &out, const OBSSceneItem &item);
QDataStream &operator>>(QDataStream &in, OBSSceneItem &item);

// Scene items travel in queued calls by name; the main window registers the type.
Q_DECLARE_METATYPE(OBSSceneItem)
