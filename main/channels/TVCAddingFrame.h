#pragma once
// Shows that channel work is in progress: numbered SVG frames played in turn beside an optional
// text.

#include <QFrame>
#include <QString>
#include <QTimer>

class QLabel;

class TVCAddingFrame : public QFrame {
    Q_OBJECT

public:
    explicit TVCAddingFrame(QWidget *parent = nullptr);
    ~TVCAddingFrame() override;

    // The pattern holds "%1" for the frame number; the next frame shows at once.
    void setSourceImagePath(const QString &pattern);
    void setText(const QString &text);
    void start(int interval);
    void stop();
    int frameNumber() const { return m_frame; }

public slots:
    void nextFrame();

private:
    QLabel *m_pixLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QTimer m_timer;
    QString m_pattern;
    int m_frame = 0;
};
