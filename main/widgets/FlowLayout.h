#pragma once
// Lays its widgets out in rows like words in a paragraph, wrapping when the next one does not fit.

#include <QLayout>
#include <QList>
#include <QStyle>

class FlowLayout : public QLayout {
    Q_OBJECT

public:
    explicit FlowLayout(QWidget *parent, int margin = -1, int hSpacing = -1, int vSpacing = -1);
    explicit FlowLayout(int margin = -1, int hSpacing = -1, int vSpacing = -1);
    ~FlowLayout() override;

    void setHorizontalSpacing(int spacing) { hSpace = spacing; }
    void setVerticalSpacing(int spacing) { vSpace = spacing; }
    // Added widgets stay hidden, keeping their place, until showAllItems().
    void setHideItemsOnAdd(bool hide) { hideItemsOnAdd = hide; }
    void showAllItems();

    int horizontalSpacing() const;
    int verticalSpacing() const;
    int rowCount(int width) const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void LayoutFinished();

private:
    int doLayout(const QRect &rect, bool testOnly, int *rowsOut = nullptr) const;
    int smartSpacing(QStyle::PixelMetric metric) const;

    QList<QLayoutItem *> itemList;
    int hSpace;
    int vSpace;
    bool hideItemsOnAdd = true;
};
