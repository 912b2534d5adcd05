#pragma once
// The small popup under the chat window's font button: minus, the scale in percent, plus.

#include "TVCToplevelView.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

class TVCChatFontZoomFrame : public TVCWidgetDpiAdapterHelper<QFrame> {
    Q_OBJECT

public:
    // parent is the font button; a press on it or on closeArea closes the popup.
    TVCChatFontZoomFrame(QWidget *parent, QWidget *closeArea);
    ~TVCChatFontZoomFrame() override;

    void updateScale(int scale);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(bool larger);
    void moveUnderParent();

    QPointer<QWidget> m_closeArea;
    QPushButton *m_minus = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QPushButton *m_plus = nullptr;
};
