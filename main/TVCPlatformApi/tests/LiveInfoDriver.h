#pragma once
// Drivers of a live-info dialog from inside its modal loop. DialogStepper ticks every 50 ms on the
// main thread for as long as it lives. LiveInfoDriver steps its dialog: any other box that opens
// (but the live-end summary) is closed, unless the driver answers it, and its texts kept; after OK
// was pressed a dialog that stays open for 30 s is rejected, and said, since it runs inside the
// test's own wait.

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
        connect(&m_timer, &QTimer::timeout, this, [this]() { tick(); });
        m_timer.start(50);
    }
    int stage = 0;
    bool shot = false;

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
    QTimer m_timer;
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
