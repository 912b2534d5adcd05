#pragma once
// The value bar of the colour dialog: a vertical gradient of the current hue and saturation with
// an arrow at the current value; its offsets follow the DPI of the view. Private to the library.

#include <QWidget>

#include <memory>

class QColorLuminancePicker : public QWidget {
    Q_OBJECT

public:
    explicit QColorLuminancePicker(QWidget *parent = nullptr);
    ~QColorLuminancePicker() override;

    int value() const { return val; }

public slots:
    void setCol(int h, int s, int v);
    void setCol(int h, int s);

signals:
    void newHsv(int h, int s, int v);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Metrics;
    Metrics metrics() const;
    int y2val(int y, const Metrics &m) const;
    int val2y(int v, const Metrics &m) const;
    void setVal(int v);

    int val = 100;
    int hue = 100;
    int sat = 100;
    std::unique_ptr<QPixmap> pix;
};
