#pragma once
// A scroll area that scrolls only vertically, with the program's common scroll bar; its content
// never grows wider than the area.

#include <QScrollArea>

class VScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit VScrollArea(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};
