#pragma once
// One entry of the side bar's help menu: its text and an update mark; the hovered entry's row is
// marked ("hover" property); a disabled entry is grey, is never marked and takes no clicks.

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

protected:
    // While the text is disabled the mouse does nothing and its clicks stop here, so the list
    // holding the item sees no click.
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHovered(bool hovered);

    QLabel *m_text = nullptr;
    QLabel *m_tip = nullptr;
    bool m_textDisabled = false;
};
