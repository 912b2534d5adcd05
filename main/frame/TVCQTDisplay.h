#pragma once
// The native widget a libobs display draws into: it owns the display, created once the widget
// has its native window, and keeps it at the widget's size in device pixels.

#include <QWidget>

#include <obs.hpp>

class QLabel;

class TVCQTDisplay : public QWidget {
    Q_OBJECT

public:
    explicit TVCQTDisplay(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TVCQTDisplay() override;

    obs_display_t *GetDisplay() const { return display; }
    // Creates the libobs display when the native window exists and no display does yet.
    void CreateDisplay();
    // The widget's size in device pixels.
    QSize GetPixelSize() const;

    QPaintEngine *paintEngine() const override { return nullptr; }

signals:
    void DisplayResized();
    // Asks the owner to place view over the program image shown on screen.
    void AdjustResizeView(QLabel *screen, QLabel *view, bool &handled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    OBSDisplay display;
};
