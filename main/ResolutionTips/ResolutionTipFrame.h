#pragma once
// A grey speech bubble with an arrow on its right that points at a widget of another window
// (a side-bar button); painted from an image that is rebuilt only on resize.

#include <QFrame>
#include <QImage>
#include <QPainterPath>
#include <QPointer>

class QLabel;
class QPushButton;
class QTimer;

class ResolutionTipFrame : public QFrame {
    Q_OBJECT

public:
    explicit ResolutionTipFrame(QWidget *parent = nullptr);

    void setAlignWidget(QWidget *widget);
    QWidget *alignWidget() const { return m_alignWidget; }
    void setText(const QString &text);
    QString text() const;
    QPainterPath bubblePath() const { return m_path; }

public slots:
    // Fits the bubble to its text, places it, and fits it again a little later.
    void updatePosition();
    // After time ms shows or hides the bubble; showing also places it.
    void delayShow(bool visible, int time);
    void delayShow(bool visible) { delayShow(visible, 200); }
    void on_CloseBtn_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void adjustToText();
    // Right edge on the align widget's left edge, centred on it vertically.
    void alignToWidget();
    void scheduleAdjust();
    void updateBubbleImage();

    QLabel *m_content = nullptr;
    QPushButton *m_close = nullptr;
    QImage m_image;
    QPainterPath m_path;
    QColor m_colour;
    QPointer<QWidget> m_alignWidget;
    QTimer *m_adjustTimer = nullptr;
};
