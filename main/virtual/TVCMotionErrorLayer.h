#pragma once
// A small frameless bar with a text and a close button that hides itself after a set time: the
// picker's "could not apply" bar and the virtual background dialog's tips.

#include "TVCToplevelView.h"

#include <QFrame>

class QLabel;
class QPushButton;
class QTimer;

class TVCMotionErrorLayer : public TVCWidgetDpiAdapterHelper<QFrame> {
    Q_OBJECT

public:
    TVCMotionErrorLayer(QWidget *parent, int displayMs);

    void setText(const QString &text);
    QString text() const;
    void setAlignment(Qt::Alignment alignment);
    void setWordWrap(bool on);
    // Shows the bar for the display time from now.
    void showLayer();
    void hideLayer();
    int remainingMs() const;

protected:
    bool needQtProcessDpiChangedEvent() const override { return false; }
    bool needProcessScreenChangedEvent() const override { return false; }

private:
    QTimer *m_timer = nullptr;
    int m_displayMs = 0;
    QLabel *m_title = nullptr;
    QPushButton *m_close = nullptr;
};
