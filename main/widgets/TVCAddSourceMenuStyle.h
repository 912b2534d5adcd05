#pragma once
// A proxy style for the add-source menu: its icons are 30 pixels at display scale 1.

#include <QProxyStyle>

class TVCAddSourceMenuStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit TVCAddSourceMenuStyle(double scale, QStyle *baseStyle = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

private:
    double scale;
};
