#pragma once
// Scroll bars that tell their owners about visibility, and a scroll area whose vertical bar floats
// over the content's right edge instead of taking width from it.

#include <QScrollArea>
#include <QScrollBar>

class TVCCommonScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit TVCCommonScrollBar(QWidget *parent = nullptr);

signals:
    void isShowScrollBar(bool isShow);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

class TVCFloatScrollBarScrollArea : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(int topMargin READ topMargin WRITE setTopMargin)
    Q_PROPERTY(int bottomMargin READ bottomMargin WRITE setBottomMargin)

public:
    explicit TVCFloatScrollBarScrollArea(QWidget *parent = nullptr);

    // Unscaled pixels; the right margin takes effect at the next placement.
    void setScrollBarRightMargin(int margin) { rightMargin = margin; }
    void setTopMargin(int margin);
    void setBottomMargin(int margin);
    int topMargin() const { return m_topMargin; }
    int bottomMargin() const { return m_bottomMargin; }

signals:
    void ScrollBarRangChanged();
    void ScrolledToEnd();
    void ScrolledToTop();
    void ScrollBarVisibleChanged(bool visible);

public slots:
    void OnVerticalScrollBarValueChanged(int value);
    void OnRangeChanged(int min, int max);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFloatBar();

    QScrollBar *floatBar;
    int rightMargin = 0;
    int m_topMargin = 1;
    int m_bottomMargin = 1;
};
