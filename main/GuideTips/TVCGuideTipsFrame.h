/*
 * The tip is set up first, with its aligned widget, reference widget, watch type and text, and
 * then started with showTip. From there it runs on events of the watched widgets, and closing it
 * deletes it, so the widgets it follows are held in QPointer and owners should hold the tip the
 * same way.
 */
#pragma once
// One guide tip: a frameless bubble with a text and a triangle pointing at a widget of the main
// window. It watches a few widgets, picks the side it stands on and follows its widget.

#include "TVCToplevelView.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QTimer;

class TVCGuideTipsFrame : public TVCWidgetDpiAdapterHelper<QFrame> {
    Q_OBJECT

public:
    // Only DockType and WidgetType change behaviour in this class; the other values, and an
    // unknown number such as -1, are treated alike.
    enum WatchType { WidgetType = 0, ButtonType = 1, DockType = 2, InnerDock = 3 };
    Q_ENUM(WatchType)

    explicit TVCGuideTipsFrame(QWidget *parent = nullptr);
    ~TVCGuideTipsFrame() override;

    void setAlignWidget(QWidget *widget);
    void setReferenceWidget(QWidget *widget);
    void addWatchedWidget(QObject *object);
    void addWatchedWidgets(const QList<QPointer<QWidget>> &widgets);
    void setWatchType(int type) { m_watchType = type; }
    void setColor(const QColor &color) { m_color = color; }
    void setText(const QString &text);

    void updateDirection();
    void updateUI();
    void showTip();
    static bool isVisibleInScrollArea(QWidget *alignWidget);

    int direction() const { return m_direction; }
    int arrowAngle() const { return m_arrowAngle; }
    QString text() const { return m_text; }
    QWidget *alignWidget() const { return m_alignWidget; }

signals:
    void needToUpdate();

public slots:
    // Only stores the flag; the side changes at the next updateDirection.
    void setIsFloat(bool isFloat = true) { m_isFloat = isFloat; }
    void onDockStateChanged(bool isFloating = true);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWithParent(QWidget *widget);
    int calculateDirection();
    void updateLayout();
    void updatePosition();
    void updateTriangle();
    int scaled(int value) const;
    QPoint anchorPoint() const;
    QPoint tipPoint() const;

    QGridLayout *m_gridLayout = nullptr;
    QFrame *m_triangleFrame = nullptr;
    QHBoxLayout *m_triangleLayout = nullptr;
    QLabel *m_triangleLabel = nullptr;
    QFrame *m_contentFrame = nullptr;
    QLabel *m_textLabel = nullptr;

    // Side from 1 to 6 as returned by calculateDirection; 0 means not yet chosen and is laid out
    // like 4.
    int m_direction = 0;
    int m_arrowAngle = 0;
    bool m_isFloat = false;
    bool m_nearEdge = false;
    QPointer<QWidget> m_alignWidget;
    int m_watchType = ButtonType;
    QList<QPointer<QObject>> m_watchedWidgets;
    QPointer<QWidget> m_referenceWidget;
    // Unscaled; updateLayout scales it at each use.
    int m_arrowMargin = 10;
    QColor m_color = QColor(QStringLiteral("#666666"));
    QTimer *m_followTimer = nullptr;
    // Text without the paragraph markup, used for measuring.
    QString m_text;
};
