#pragma once
// Drivers of a live-info dialog from inside its modal loop. DialogStepper ticks every 50 ms on the
// main thread for as long as it lives; a modal widget that stays the active one for two minutes
// (a load that never ends, steps that go round, OK that leaves it open) is closed and named, since
// the test's own waits cannot end while its loop runs. LiveInfoDriver steps its dialog: any other
// box that opens (but the live-end summary) is closed, unless the driver answers it, and its texts
// kept; after OK was pressed a dialog that stays open for 30 s is rejected, and said, since it runs
// inside the test's own wait.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace tvc::test {

class DialogStepper : public QObject {
public:
    DialogStepper()
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            if (!closeStuckModal())
                tick();
        });
        m_timer.start(50);
    }
    int stage = 0;
    bool shot = false;
    // How long one modal widget may stay the active one, and the one closed for it: its class
    // and texts.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    int stuckAfterMs = 360000;
#else
    int stuckAfterMs = 120000;
#endif
    QString stuck;

protected:
    virtual void tick() = 0;
    // The whole screen, once the pending paints are done.
    static bool screenshot(const QString &path)
    {
        QApplication::processEvents();
        return QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    }
    // The texts of a box's labels.
    static QString modalTexts(QWidget *modal)
    {
        QString text;
        for (QLabel *label : modal->findChildren<QLabel *>())
            text += label->text() + QLatin1Char(' ');
        return text;
    }
    // A box that came up in place of the driven dialog: its texts, and it is closed.
    static QString closeStrayModal(QWidget *modal)
    {
        const QString text = modalTexts(modal);
        modal->close();
        return text;
    }

private:
    bool closeStuckModal()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != m_modal) {
            m_modal = modal;
            m_modalSince.start();
            return false;
        }
        if (!modal || m_modalSince.elapsed() <= stuckAfterMs)
            return false;
        stuck = QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(" at stage ")
                + QString::number(stage) + QStringLiteral(": ") + modalTexts(modal);
        m_modal = nullptr;
        qWarning("test: a modal widget stayed open %d ms, closed: %s", stuckAfterMs, qUtf8Printable(stuck));
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        return true;
    }

    QTimer m_timer;
    QPointer<QWidget> m_modal;
    QElapsedTimer m_modalSince;
};

class LiveInfoDriver : public DialogStepper {
public:
    bool pressed = false;
    // The texts of any other box that opened (and was closed).
    QStringList others;

protected:
    // One step with the dialog open and OK not pressed yet.
    virtual void step(QDialog *dialog) = 0;
    // Whether the modal widget is the driven dialog.
    virtual bool isDriven(QWidget *modal) const = 0;
    // Another box, before it is closed: true when this answered it itself.
    virtual bool answerOther(QWidget *modal, const QString &text)
    {
        Q_UNUSED(modal)
        Q_UNUSED(text)
        return false;
    }

    // The dialog's OK button, by its object name.
    void pressOk(QDialog *dialog, const QString &button = QStringLiteral("okButton"))
    {
        pressed = true;
        m_pressedOn = dialog;
        m_pressedByOk = true;
        m_pressedAt.start();
        dialog->findChild<QPushButton *>(button)->click();
    }

private:
    void tick() override
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (!isDriven(modal)) {
            if (qstrcmp(modal->metaObject()->className(), "TVCLiveEndDialog") == 0)
                return;
            const QString text = modalTexts(modal);
            others << text;
            if (!answerOther(modal, text))
                modal->close();
            return;
        }
        auto *dialog = static_cast<QDialog *>(modal);
        // A dialog after the one whose OK was pressed (the next platform's) is driven anew.
        if (pressed && m_pressedByOk && dialog != m_pressedOn)
            pressed = false;
        if (!pressed) {
            step(dialog);
            return;
        }
        if (m_pressedAt.elapsed() > 30000) {
            others << QStringLiteral("the dialog stayed open");
            dialog->reject();
        }
    }

    QElapsedTimer m_pressedAt;
    // The dialog whose OK pressOk pressed (null once it is gone).
    QPointer<QDialog> m_pressedOn;
    bool m_pressedByOk = false;
};

} // namespace tvc::test
