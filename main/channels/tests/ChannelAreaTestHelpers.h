#pragma once
// Shared steps of the channel strip's tests: an answerer that presses a chosen button of each
// alert that opens and keeps its texts, stored records, and a build of the cards.

#include "TVCAddingFrame.h"
#include "ChannelTestHelpers.h"
#include "ChannelsArea.h"
#include "channel-data.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace channel_test {

class AlertAnswerer : public QObject {
public:
    explicit AlertAnswerer(QDialogButtonBox::StandardButton answer = QDialogButtonBox::Yes) : answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            auto *box = modal ? modal->findChild<QDialogButtonBox *>() : nullptr;
            if (!box)
                return;
            QString text;
            for (QLabel *label : modal->findChildren<QLabel *>())
                text += label->text() + QLatin1Char('\n');
            texts << text;
            QAbstractButton *button = box->button(this->answer);
            if (!button && !box->buttons().isEmpty())
                button = box->buttons().constFirst();
            if (button)
                button->click();
        });
        m_timer.start(10);
    }
    bool said(const QString &part) const
    {
        for (const QString &text : texts)
            if (text.contains(part))
                return true;
        return false;
    }

    QDialogButtonBox::StandardButton answer;
    QStringList texts;

private:
    QTimer m_timer;
};

// Stores the record as it is, without the add rules or any signal.
inline QString storeRecord(const QVariantMap &info)
{
    store()->addChannelInfo(info, false);
    return uuidOf(info);
}

// A build of the cards as the store asks for one once its channels are loaded; returns once the
// overlay has gone.
inline void buildArea(TVCChannelsArea *area)
{
    emit store()->toDoinitialize();
    QTRY_VERIFY(area->isAreaInitialized());
    QTRY_VERIFY(!area->getLoadingFrame()->isVisible());
}

} // namespace channel_test
