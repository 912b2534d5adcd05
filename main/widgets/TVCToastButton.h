#pragma once
// The alert counter: the side-bar button that opens the alert history, with a badge counting
// the main frame's messages.

#include <QWidget>

class QLabel;
class QPushButton;

class TVCToastButton : public QWidget {
    Q_OBJECT

public:
    explicit TVCToastButton(QWidget *parent = nullptr);
    ~TVCToastButton() override;

    QPushButton *getButton() const;
    void setNum(int count);
    QString getNumText() const;
    void setShowAlert(bool showAlert);

    QLabel *badge() const { return numLabel; }

signals:
    void clickButton();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Form;

    void placeBadge(double scale);

    Form *ui;
    int count = 0;
    QLabel *numLabel = nullptr;
};
