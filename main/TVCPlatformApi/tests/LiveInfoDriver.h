#pragma once
// Drives a live-info dialog from inside its modal loop, a step every 50 ms: any other box that
// opens (but the live-end summary) is closed and its texts kept; after OK was pressed a dialog
// that stays open for 30 s is rejected, and said, since it runs inside the test's own wait.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace tvc::test {

class LiveInfoDriver : public QObject {
public:
    bool pressed = false;
    // The texts of any other box that opened (and was closed).
    QStringList others;

protected:
    LiveInfoDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() { tick(); });
        m_timer.start(50);
    }
    // One step with the dialog open and OK not pressed yet.
    virtual void step(QDialog *dialog) = 0;
    // Whether the modal widget is the driven dialog.
    virtual bool isDriven(QWidget *modal) const = 0;

    void pressOk(QDialog *dialog)
    {
        pressed = true;
        m_pressedAt.start();
        dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    }

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (!isDriven(modal)) {
            if (qstrcmp(modal->metaObject()->className(), "TVCLiveEndDialog") == 0)
                return;
            QString text;
            for (QLabel *label : modal->findChildren<QLabel *>())
                text += label->text() + QLatin1Char(' ');
            others << text;
            modal->close();
            return;
        }
        auto *dialog = static_cast<QDialog *>(modal);
        if (!pressed) {
            step(dialog);
            return;
        }
        if (m_pressedAt.elapsed() > 30000) {
            others << QStringLiteral("the dialog stayed open");
            dialog->reject();
        }
    }

    QTimer m_timer;
    QElapsedTimer m_pressedAt;
};

} // namespace tvc::test
