#pragma once
// A proxy style under which a click with the left or middle button moves a slider's handle
// straight to the click position.

#include <QProxyStyle>

class SliderAbsoluteSetStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit SliderAbsoluteSetStyle(const QString &baseStyle);
    explicit SliderAbsoluteSetStyle(QStyle *baseStyle = nullptr);

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
