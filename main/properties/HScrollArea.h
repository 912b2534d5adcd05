#pragma once
// A scroll area that scrolls only horizontally; its content never grows taller than the area.

#include <QScrollArea>

class HScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit HScrollArea(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};
