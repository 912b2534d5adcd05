#pragma once
// The row of eight preset colour buttons ("preset1" to "preset8") in a source's colour menu.

#include <QWidget>

class ColorSelect : public QWidget {
    Q_OBJECT

public:
    explicit ColorSelect(QWidget *parent = nullptr);
};
