#pragma once
// The logo button at the left of the main frame's title bar, with an optional text next to it that
// announces a new version.

#include <QPushButton>
#include <QString>

class QLabel;

class TVCLogo : public QPushButton {
    Q_OBJECT

public:
    explicit TVCLogo(QWidget *parent = nullptr);
    ~TVCLogo() override;

    void setUpdateTipVisible(bool visible);

protected:
    bool event(QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Form;

    void updateWidth(double dpi, bool tipVisible);
    void setTipState(const char *name, bool on);

    Form *ui;
    bool updateTipVisible = false;
    QString updateTipText;
};
