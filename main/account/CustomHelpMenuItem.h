#pragma once
// One entry of the side bar's help menu: its text and an update mark.

#include <QWidget>

class QLabel;

class CustomHelpMenuItem : public QWidget {
    Q_OBJECT

public:
    explicit CustomHelpMenuItem(const QString &text, QWidget *parent = nullptr);

    void setTipVisible(bool visible);
    // Grey text while disabled, white otherwise.
    void setTextDisabled(bool disabled);

    QLabel *textLabel() const { return m_text; }
    QLabel *tipLabel() const { return m_tip; }

private:
    QLabel *m_text = nullptr;
    QLabel *m_tip = nullptr;
};
