#pragma once
// An icon and a text that act as one button; its "state" property (normal, hover, pressed,
// disbaled) lets the theme draw both parts together.

#include <QFrame>

class QHBoxLayout;
class QPushButton;

class ComplexButton : public QFrame {
    Q_OBJECT

public:
    explicit ComplexButton(QWidget *parent = nullptr);
    ~ComplexButton() override;

    void setText(const QString &text);
    void setAlignment(Qt::Alignment alignment, int stretch);

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setState(const QString &state);

    QHBoxLayout *m_layout = nullptr;
    QPushButton *m_iconButton = nullptr;
    QPushButton *m_textButton = nullptr;
};
