#pragma once
// The state light of the status bar: a pill (or dot) filled with the colour of the stream's
// congestion.

#include <QColor>
#include <QFrame>

class TVCBasicStatusBarFrameDropState : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QColor stateColor READ stateColor WRITE setStateColor)

public:
    explicit TVCBasicStatusBarFrameDropState(QWidget *parent = nullptr);

    QColor stateColor() const { return m_stateColor; }
    void setStateColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_stateColor{1, 203, 6, 255};
};
