#pragma once
// The full-screen region selector: a translucent window over every screen where the user drags a
// rectangle, sees its size beside the cursor, and confirms or cancels it from a small menu. Esc
// closes it wherever the keyboard focus is (an X11 grab shared by the open selectors).

#include <QLabel>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

class QFrame;
class QPushButton;
class QScreen;

class TVCRegionCapture : public QWidget {
    Q_OBJECT

public:
    explicit TVCRegionCapture(QWidget *parent = nullptr);
    ~TVCRegionCapture() override;

    // Covers the desktop and starts the selection; the rectangle is limited to the given size
    // (0: no limit).
    void startCapture(int maxWidth, int maxHeight);
    QSize maximumRegion() const { return QSize(maxWidth, maxHeight); }
    QRect selection() const { return selectionRect; }
    QLabel *tipLabel() const { return tip; }
    QFrame *menuFrame() const { return frameMenu; }

    // ---- placement, over the given screens (global coordinates)
    struct Selection {
        QRect rect;
        bool widthLimited = false;
        bool heightLimited = false;
    };
    // The rectangle anchored at the press point and growing towards the cursor, up to the maxima.
    static Selection selectionFor(QPoint press, QPoint cursor, int maxWidth, int maxHeight);
    // Where the tip goes beside the cursor: the first place that lies inside the cursor's screen.
    static QPoint tipPosition(const QList<QRect> &screens, QPoint cursor, QSize tip, int gap);
    // Where the menu goes beside the selection (global); none when no screen lies under the corner
    // or the release point.
    static std::optional<QPoint> menuPosition(const QList<QRect> &screens, const QRect &selection, QPoint release,
                                              QSize menu, int gap);
    // The union of the screens, started from the empty rectangle at the origin.
    static QRect wholeRect(const QList<QRect> &screens);

    // Of the selectors open now, in the order they were opened.
    static int registeredCount();

signals:
    void selectedRegion(QRect rect);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void registerEscape();
    void unregisterEscape();
    void onConfirm();
    void onCancel(bool logStep);
    void onScreenAdded(QScreen *screen);
    void onScreenRemoved(QScreen *screen);
    void recalculateFrame();
    void updateSelection();
    void updateTip();
    void placeMenu();
    void updateStyles(QPoint global);
    static QList<QRect> screenRects();

    QFrame *frameMenu = nullptr;
    QLabel *tip = nullptr;
    QLabel *labelRect = nullptr;
    QPushButton *confirmBtn = nullptr;
    QPushButton *cancelBtn = nullptr;
    QLabel *labelSpace = nullptr;
    QPoint pressPos, releasePos, cursorPos;
    QRect menuRect;
    QPoint tipPos;
    bool selecting = false;
    bool widthLimited = false, heightLimited = false;
    double dpiScale = 0.0;
    QRect whole;
    QRect selectionRect;
    int maxWidth = 0, maxHeight = 0;
    bool maskVisible = true;
    bool registered = false;
};
