#pragma once
// The language selector: a language icon, the language's name and an open/close arrow that look
// hovered or pressed together and report a press.

#include <QFrame>

class QHBoxLayout;
class QPushButton;

class ComplexComboboxFrame : public QFrame {
    Q_OBJECT
public:
    explicit ComplexComboboxFrame(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    // "normal", "hover" or "pressed" on every child, re-polished so that the sheet's
    // [state="..."] rules apply.
    void setState(const QString &state);
    void resetState();
    QString state() const;

signals:
    void buttonPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QHBoxLayout *m_layout = nullptr;
    QPushButton *m_iconBtn = nullptr;
    QPushButton *m_textBtn = nullptr;
    QPushButton *m_controlBtn = nullptr;
    QString m_state;
};
