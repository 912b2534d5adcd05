#pragma once
// The contact dialog's add-files button: an icon and a title whose "status" follows the mouse
// while the button is enabled; while disabled it swallows the mouse.

#include <QPushButton>

class QLabel;

class TVCFileButton : public QPushButton {
    Q_OBJECT

public:
    explicit TVCFileButton(QWidget *parent = nullptr);

    void setButtonEnabled(bool enabled);
    bool buttonEnabled() const { return m_enabled; }
    void setTitle(const QString &title);
    // The icon and title laid out side by side.
    QSize sizeHint() const override;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setStatus(const char *status);

    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    bool m_enabled = true;
};
