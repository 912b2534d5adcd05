#pragma once
// Answers every modal box that opens with its first button or a chosen one (or closes it) and
// keeps the texts of its labels, for tests of code that shows alerts.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace tvc::test {

class ModalAnswerer : public QObject {
public:
    ModalAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            QString text;
            for (QLabel *label : modal->findChildren<QLabel *>())
                text += label->text() + QLatin1Char('\n');
            texts << text;
            names << modal->objectName();
            if (seen)
                seen(modal);
            if (tickCheckBoxes)
                for (QCheckBox *box : modal->findChildren<QCheckBox *>())
                    box->setChecked(true);
            auto *buttons = modal->findChild<QDialogButtonBox *>();
            QPushButton *chosen = buttons && answer != QDialogButtonBox::NoButton ? buttons->button(answer) : nullptr;
            if (closeOnly)
                modal->close();
            else if (chosen)
                chosen->click();
            else if (answer == QDialogButtonBox::NoButton && buttons && !buttons->buttons().isEmpty())
                buttons->buttons().constFirst()->click();
            else if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        m_timer.start(20);
    }
    // Whether any box said the text.
    bool said(const QString &part) const
    {
        for (const QString &text : texts)
            if (text.contains(part))
                return true;
        return false;
    }
    QStringList texts;
    // The object name of each box, in the same order.
    QStringList names;
    // Tick every check box of a box before answering it ("do not show again").
    bool tickCheckBoxes = false;
    // When set, the box's button of this kind answers; a box without one is rejected.
    QDialogButtonBox::StandardButton answer = QDialogButtonBox::NoButton;
    // Close each box without a button.
    bool closeOnly = false;
    // Called with each box before it is answered (to photograph it).
    std::function<void(QWidget *)> seen;

private:
    QTimer m_timer;
};

} // namespace tvc::test
