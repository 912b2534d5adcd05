#pragma once
// A list widget that announces when it gets keyboard focus.

#include <QListWidget>

class FocusList : public QListWidget {
    Q_OBJECT

public:
    explicit FocusList(QWidget *parent = nullptr);

signals:
    void GotFocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
};
