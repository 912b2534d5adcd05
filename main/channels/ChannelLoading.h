#pragma once
// A small animation of numbered SVG frames beside an optional text: shown while channel work
// (loading, adding, going live) is in progress.

#include <QFrame>
#include <QString>
#include <QTimer>

class QLabel;

class TVCAddingFrame : public QFrame {
    Q_OBJECT

public:
    explicit TVCAddingFrame(QWidget *parent = nullptr);
    ~TVCAddingFrame() override;

    // The pattern holds "%1" for the frame number (1 to 8); the next frame is shown at once.
    void setSourceImagePath(const QString &pattern);
    void setText(const QString &text);
    void start(int intervalMs);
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
