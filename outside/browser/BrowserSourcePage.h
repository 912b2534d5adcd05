#pragma once
// The page of a scene's browser source: a Qt WebEngine view kept off screen on the application's
// thread, grabbed into frames at the source's frame rate while the source is shown. Script events
// of the program go to the page through the message channel; the page's messages come back
// through the handler.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

class PageBridge;
class QQuickWidget;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// The last grabbed frame, shared with the graphics thread.
struct BrowserFrame {
    std::mutex mutex;
    QImage image; // RGBA8888, straight alpha
    uint64_t serial = 0;
};

class BrowserSourcePage final : public QObject {
    Q_OBJECT

public:
    struct Settings {
        QUrl url;
        QSize size;
        int fps = 30;
        QString css;
        bool rerouteAudio = false;
    };
    using MessageHandler = std::function<void(const QString &type, const QString &message)>;

    // Call on the application's thread, with a widget application running.
    BrowserSourcePage(const Settings &settings, std::shared_ptr<BrowserFrame> frame, const MessageHandler &onMessage);
    ~BrowserSourcePage() override;

    // Loads the address again when it, the style or the audio rule changed; resizes the view.
    void apply(const Settings &settings);
    void sendEvent(const QString &name, const QString &json);
    // Grabs while visible.
    void setVisible(bool visible);
    // One grab into the shared frame; its main-thread time in nanoseconds (0 when nothing came).
    qint64 grabFrame();

    QWebEnginePage *page() const { return m_page; }

    // The off-the-record profile of every browser source of the process.
    static QWebEngineProfile *profile();
    // Deletes the profile once no page is left (now, or with the last page), while the engine
    // still runs: what the engine keeps for the pages goes with it. Application thread.
    static void releaseProfile();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installScripts();
    static void releaseCurrentContext();
    QQuickWidget *surface() const;

    Settings m_settings;
    std::shared_ptr<BrowserFrame> m_frame;
    MessageHandler m_onMessage;
    QWebEngineView *m_view = nullptr;
    QWebEnginePage *m_page = nullptr;
    PageBridge *m_bridge = nullptr;
    QTimer m_grabTimer;
    bool m_clearPrepared = false;
    bool m_inSurfaceEvent = false;
};
