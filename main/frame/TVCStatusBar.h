#pragma once
// The main frame's status bar, as far as start-up uses it: a strip at the frame's foot that
// watches the frame's events.

#include <QWidget>

class QLabel;

class TVCStatusBar : public QWidget {
    Q_OBJECT

public:
    explicit TVCStatusBar(QWidget *parent = nullptr);

    void setMessage(const QString &text);
    // The open state of the statistics control: on while the statistics window shows.
    void setOpenState(bool open);
    bool openState() const { return m_openState; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_message = nullptr;
    bool m_openState = false;
};
