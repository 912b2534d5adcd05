#pragma once
// The small push buttons of the motion lists and the virtual background dialog, whose looks
// come from the theme: the add-file tile, a bordered button and an image-and-text button.

#include <QPushButton>

class QLabel;

// The first tile of the own-file list; its picture follows hover and press.
class TVCMotionAddButton : public QPushButton {
    Q_OBJECT

public:
    explicit TVCMotionAddButton(QWidget *parent = nullptr);
    QLabel *addLabel() const { return m_addLabel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_addLabel = nullptr;
};

class TVCBorderButton : public QPushButton {
    Q_OBJECT

public:
    explicit TVCBorderButton(QWidget *parent = nullptr);
    QLabel *borderLabel() const { return m_label; }

private:
    QLabel *m_label = nullptr;
};

// The "status" property ("normal", "hover", "clicked", "disable") carries its look.
class TVCImageTextButton : public QPushButton {
    Q_OBJECT

public:
    explicit TVCImageTextButton(QWidget *parent = nullptr);
    void setText(const QString &text);
    void setWordWrap(bool on);
    QFont textFont() const;
    void setButtonEnabled(bool enabled);

protected:
    bool event(QEvent *event) override;

private:
    void setStatus(const char *status);

    QLabel *m_left = nullptr;
    QLabel *m_right = nullptr;
};
