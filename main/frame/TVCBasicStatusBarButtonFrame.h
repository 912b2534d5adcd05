#pragma once
// A clickable group of the status bar: it shows hover and pressed through the "state" property
// of itself and its children, and emits clicked() for a left press released inside it.

#include <QFrame>

class TVCBasicStatusBarButtonFrame : public QFrame {
    Q_OBJECT

public:
    explicit TVCBasicStatusBarButtonFrame(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setState(const char *state);
    bool containsGlobal(const QPoint &global) const;

    bool pressed = false;
};
