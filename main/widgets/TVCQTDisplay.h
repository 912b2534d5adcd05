#pragma once
// The native widget a libobs display draws into: it owns the display, made on X11 (xcb) once the
// widget's native window is exposed and made again when Qt replaces that window, keeps it at the
// widget's size in device pixels, pauses it during a live resize of the surrounding window, and
// shows why the source it reports on has no picture. The offscreen platform gets no display.

#include "TVCDpiHelper.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <obs.hpp>

class QLabel;
class QWindow;

class TVCQTDisplay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor displayBackgroundColor READ GetDisplayBackgroundColor WRITE SetDisplayBackgroundColor)

public:
    explicit TVCQTDisplay(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                          TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCQTDisplay() override;

    obs_display_t *GetDisplay() const { return display; }
    // Creates the libobs display when none exists and the native window can be drawn into (in
    // thumbnail mode also unmapped); DisplayCreated follows. Safe to call at any time.
    void CreateDisplay();
    void ResizeDisplay();
    // The widget's size in device pixels, each side rounded to the nearest integer.
    static QSize GetPixelSize(QWidget *widget);
    QSize GetPixelSize() const { return GetPixelSize(const_cast<TVCQTDisplay *>(this)); }

    // A fixed 112 x 112 (times the device pixel ratio) display that is made even while the widget is not shown.
    void setThumbnailMode(bool thumbnail) { thumbnailMode = thumbnail; }
    bool isThumbnailMode() const { return thumbnailMode; }

    void SetMessageLabelVisible(bool visible);
    // A fixed text that later state updates leave alone.
    void ShowMessageLabel(const QString &text);
    QLabel *messageLabel() const { return m_messageLabel; }
    QLabel *resizeScreen() const { return m_resizeScreen; }

    // The source whose capture state the message label reports (one reference held); null clears.
    void SetShownSource(obs_source_t *source);
    obs_source_t *GetShownSource() const { return shownSource; }
    // libobs "capture_state" handler (data: the widget): queues OnSourceStateChanged on its thread.
    static void SourceCaptureState(void *data, calldata_t *params);

    QColor GetDisplayBackgroundColor() const;
    void SetDisplayBackgroundColor(const QColor &color);
    bool isResizing() const { return resizing; }

    QPaintEngine *paintEngine() const override { return nullptr; }

signals:
    void DisplayCreated(TVCQTDisplay *window);
    void displayDestroy(TVCQTDisplay *window);
    void DisplayResized();
    // Lets the owner place the resize centre itself; handled true skips the default placement.
    void AdjustResizeView(QLabel *screen, QLabel *view, bool &handled);

public slots:
    virtual void visibleSlot(bool visible);
    void OnSourceStateChanged();
    void UpdateSourceState(const obs_source_t *source);
    void beginResizeSlot();
    void endResizeSlot();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchNativeWindow();
    void destroyDisplay();
    QSize thumbnailPixelSize() const;
    void connectResizeSource();
    void placeResizeCenter();

    obs_display_t *display = nullptr;
    QLabel *m_messageLabel = nullptr;
    QLabel *m_resizeScreen = nullptr;
    QLabel *m_resizeCenter = nullptr;
    obs_source_t *shownSource = nullptr;
    bool resizing = false;
    bool enabledBeforeResize = false;
    bool messageForced = false;
    bool thumbnailMode = false;
    bool hiddenByHolder = false;
    uint32_t backgroundColor = 0xFF4C4C4C;
    QPointer<QWindow> watchedWindow;
};
