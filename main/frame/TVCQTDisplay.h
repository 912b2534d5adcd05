#pragma once
// The native widget a libobs display draws into: it owns the display, created on X11 (xcb) once
// the widget's native window is exposed, and keeps it at the widget's size in device pixels.
// Other platforms (offscreen) get no display.

#include <QWidget>

#include <obs.hpp>

class QLabel;

class TVCQTDisplay : public QWidget {
    Q_OBJECT

public:
    explicit TVCQTDisplay(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TVCQTDisplay() override;

    obs_display_t *GetDisplay() const { return display; }
    // Creates the libobs display when the native window is exposed on xcb and no display exists
    // yet; DisplayCreated follows.
    void CreateDisplay();
    // The widget's size in device pixels.
    QSize GetPixelSize() const;

    QPaintEngine *paintEngine() const override { return nullptr; }

signals:
    void DisplayCreated(TVCQTDisplay *window);
    void DisplayResized();
    // Asks the owner to place view over the program image shown on screen.
    void AdjustResizeView(QLabel *screen, QLabel *view, bool &handled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchNativeWindow();

    OBSDisplay display;
};
