#pragma once
// A tip bubble beside a widget of another window (a side-bar button): a frameless label that
// follows the widget when asked to and shows or hides after a delay.

#include <QFrame>
#include <QPointer>

class QLabel;
class QTimer;

class ResolutionTipFrame : public QFrame {
    Q_OBJECT

public:
    explicit ResolutionTipFrame(QWidget *parent = nullptr);

    void setAlignWidget(QWidget *widget);
    QWidget *alignWidget() const { return m_alignWidget; }
    void setText(const QString &text);
    QString text() const;

public slots:
    // Fits the bubble to its text and places it left of the align widget, centred on it.
    void updatePosition();
    // Shows (visible) or hides the bubble after ms; a later call replaces a pending one.
    void delayShow(bool visible, int ms);

private:
    QPointer<QWidget> m_alignWidget;
    QLabel *m_label = nullptr;
    QTimer *m_delay = nullptr;
    bool m_delayVisible = false;
};
