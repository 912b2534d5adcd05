#pragma once
// A spinner laid over a widget while it waits for data, following the widget's size; and a watcher
// that signals once when a list is scrolled near its end.

#include <QFrame>
#include <QMetaObject>

#include <functional>

class QAbstractScrollArea;
class QScrollBar;
class QSvgRenderer;

class TVCLoadingView : public QFrame {
    Q_OBJECT

public:
    // Fills the rectangle to cover and returns true, or returns false to cover the whole widget.
    using GeometryCallback = std::function<bool(QRect &geometry, TVCLoadingView *view)>;

    explicit TVCLoadingView(QWidget *parent = nullptr);
    ~TVCLoadingView() override;

    // The holder forms delete the view the holder keeps before making the new one.
    static TVCLoadingView *newLoadingView(TVCLoadingView *&view, QWidget *parent,
                                          GeometryCallback callback = GeometryCallback());
    static TVCLoadingView *newLoadingView(TVCLoadingView *&view, QWidget *parent, int topOffset,
                                          GeometryCallback callback = GeometryCallback());
    static TVCLoadingView *newLoadingViewIf(TVCLoadingView *&view, bool condition, QWidget *parent, int topOffset,
                                            GeometryCallback callback = GeometryCallback());
    static TVCLoadingView *newLoadingView(QWidget *parent, GeometryCallback callback = GeometryCallback());
    static void deleteLoadingView(TVCLoadingView *&view);

    void setWatched(QWidget *widget);
    void updateViewGeometry();
    void updateViewGeometry(const QRect &rect);
    void setTopOffset(int offset) { topOffset = offset; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static TVCLoadingView *create(QWidget *parent, int topOffset, GeometryCallback callback);

    QWidget *watched = nullptr;
    GeometryCallback geometryCallback;
    QSvgRenderer *frames[8];
    int timerId = -1;
    int frameIndex = 0;
    int topOffset = -1;
    double dpi = 1.0;
};

class TVCLoadNextPage : public QObject {
    Q_OBJECT

public:
    explicit TVCLoadNextPage(QAbstractScrollArea *area);
    ~TVCLoadNextPage() override;

    // A previous object in holder is left to its scroll area.
    static void newLoadNextPage(TVCLoadNextPage *&holder, QAbstractScrollArea *area);
    static void deleteLoadNextPage(TVCLoadNextPage *&holder);

signals:
    // At most once per object: owners make a new one to arm it again.
    void loadNextPage();

private:
    QScrollBar *scrollBar;
    QMetaObject::Connection connection;
    int threshold;
    bool triggered = false;
};
