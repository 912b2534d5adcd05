#pragma once
// The hue/saturation field of the colour dialog: hue across, saturation down, a cross at the
// current colour. Private to the library.

#include <QFrame>
#include <QPixmap>

class QColorPicker : public QFrame {
    Q_OBJECT

public:
    explicit QColorPicker(QWidget *parent);

    QSize sizeHint() const override;
    int hue() const { return hue_; }
    int saturation() const { return sat; }
    bool crossVisible() const { return crossVisible_; }
    void setCrossVisible(bool visible);

    // The hue and saturation under a point of the contents rectangle.
    int huePt(const QPoint &pt) const;
    int satPt(const QPoint &pt) const;

public slots:
    void setCol(int h, int s);

signals:
    void newCol(int h, int s);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPoint colPt() const;
    void setColFromPointer(const QPoint &pos);

    int hue_ = 0;
    int sat = 0;
    QPixmap pix;
    bool crossVisible_ = true;
};
