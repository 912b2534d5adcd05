#pragma once
// The program's end of a page's message channel, published to the page through Qt WebChannel as
// "talvoBridge". The page's end (bridge.js) is window.talvo. Messages for the page wait until its
// current document has connected and said so, since the channel drops what comes earlier.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class PageBridge final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const QString &type, const QString &message)>;
    // At most this many messages wait for a page that does not connect; the oldest go first.
    static constexpr int kMaxWaiting = 256;

    explicit PageBridge(QObject *parent = nullptr);

    // Not slots: the page must not reach them.
    void setHandler(const Handler &handler);
    void sendToPage(const QString &type, const QString &message);
    // A navigation has begun: hold messages until the next document connects.
    void documentChanging();
    // A load has ended: a document that is still connected says so again.
    void confirm();

public slots:
    // Called by the page.
    void post(const QString &type, const QString &message);
    void ready();

signals:
    // To the page.
    void message(const QString &type, const QString &message);
    void ping();

private:
    Handler m_handler;
    bool m_ready = false;
    QList<QPair<QString, QString>> m_waiting;
};
