/*
 * Keeps the inputs of the picture (paths, sizes, round flags, padding) beside the last finished
 * image. The inputs are changed on the main thread, and a composition works on copies of them,
 * which is why compose is static and reaches no member.
 */
#pragma once
// A round user picture with a round platform badge at its lower right, composed on the channel
// store's worker thread and drawn stretched over the widget.

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

class ComplexHeaderIcon : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool Active READ isActive WRITE setActive)

public:
    explicit ComplexHeaderIcon(QWidget *parent = nullptr);

    // Sizes are given before dpi scaling; compose multiplies them by the factor valid when the
    // timer fired.
    void setMainPixmap(const QString &path, const QSize &size = QSize(34, 34), bool round = true);
    void setPlatformPixmap(const QString &path, const QSize &size = QSize(18, 18), bool round = true);
    // The main path only; no composition starts.
    void setImagePathOnly(const QString &path);
    void setPadding(int padding);
    void setUseContentsRect(bool use);
    bool isActive() const { return m_active; }
    void setActive(bool active);

    QString mainPath() const { return m_mainPath; }
    QString platformPath() const { return m_platformPath; }
    // Null until the first composition has come back.
    QImage composedImage() const { return m_composed; }

signals:
    // Emitted on the main thread after the new image has been stored, so a receiver can read
    // composedImage at once.
    void paintingFinished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The widget's state at the moment a composition starts; later changes do not reach the one
    // already running.
    struct Snapshot {
        bool enabled = true;
        QRect contentsRect;
        QRect rect;
        int width = 0;
        int height = 0;
        double dpi = 1.0;
    };
    // The picture inputs, copied for the same reason as the Snapshot.
    struct Source {
        QString mainPath, platformPath, defaultPath;
        QSize mainSize, platformSize;
        bool mainRound = true, platformRound = true;
        bool useContentsRect = false;
        int padding = 6;
    };

    void startComposition();
    static QImage compose(const Source &source, const Snapshot &snapshot);

    QString m_mainPath;
    QString m_platformPath;
    QString m_defaultPath;
    QSize m_mainSize{34, 34};
    QSize m_platformSize{18, 18};
    bool m_mainRound = true;
    bool m_platformRound = true;
    bool m_active = false;
    bool m_useContentsRect = false;
    int m_padding = 6;
    QImage m_composed;
    QTimer m_repaintTimer;
};
