#pragma once
// A cookie store on one Qt WebEngine profile. The engine offers no read call, so the store keeps a
// copy of the profile's cookies from the engine's add and remove reports. Reads, writes and deletes
// run in the order they were asked, each once the store has loaded and the writes before it have
// been confirmed by the engine.

#include "browser-panel.h"

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>

#include <functional>

class AnswerThread;
class QWebEnginePage;
class QWebEngineProfile;

class QCefCookieManagerImpl final : public QObject, public QCefCookieManager {
    Q_OBJECT

public:
    // Takes the profile; `answers` outlives this store.
    QCefCookieManagerImpl(QWebEngineProfile *profile, AnswerThread *answers);
    ~QCefCookieManagerImpl() override;

    QWebEngineProfile *profile() const { return m_profile; }

    void readAllCookies(const CookieReadCallback &callback) override;
    void readCookies(const std::string &url, const CookieReadCallback &callback, bool scriptVisibleOnly) override;
    bool setCookie(const std::string &url, const std::string &name, const std::string &value,
                   const std::string &domain, const std::string &path, bool httpOnly, bool secure) override;
    bool deleteCookies(const std::string &url, const std::string &name) override;
    bool flushStore() override;
    // Runs the operation in turn with the reads and writes, after the writes asked before it.
    void afterWrites(const std::function<void()> &operation) { enqueue(operation); }

    // How long a write waits for the engine's confirmation (a refused write gets none); the
    // engine takes more than a second to confirm on a loaded machine.
    static constexpr int kWriteConfirmMs = 5000;
    // How long the store waits for the engine to load it before it answers from what it has.
    static constexpr int kLoadWaitMs = 5000;

private:
    struct PendingWrite {
        quint64 id;
        QNetworkCookie cookie;
        bool removal;
    };

    void onCookieAdded(const QNetworkCookie &cookie);
    void onCookieRemoved(const QNetworkCookie &cookie);
    void onLoaded();
    void confirm(const QNetworkCookie &cookie, bool removal);
    void expire(quint64 id);
    void enqueue(const std::function<void()> &operation);
    void runQueue();
    void expectWrite(const QNetworkCookie &cookie, bool removal);
    void answer(const CookieReadCallback &callback, const QList<QNetworkCookie> &cookies);

    QWebEngineProfile *m_profile;
    AnswerThread *m_answers;
    QPointer<QWebEnginePage> m_loaderPage;
    bool m_loaded = false;
    QList<QNetworkCookie> m_cookies;
    QList<PendingWrite> m_pending;
    quint64 m_nextWriteId = 1;
    QList<std::function<void()>> m_queue;
};
