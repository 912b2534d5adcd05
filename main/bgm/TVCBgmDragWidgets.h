#pragma once
// The music dock's small widgets: a frame that takes dropped audio files and a label that
// reports drags with the left button (the dock moves its window by them).

#include <QFrame>
#include <QLabel>
#include <QPoint>
#include <QStringList>

class DragInFrame : public QFrame {
    Q_OBJECT
public:
    explicit DragInFrame(QWidget *parent = nullptr);

signals:
    void AudioFileDraggedIn(QStringList paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

class DragLabel : public QLabel {
    Q_OBJECT
public:
    explicit DragLabel(QWidget *parent = nullptr);

signals:
    void CoverPressed(QPoint point);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint pressPos;
    bool pressed = false;
};
