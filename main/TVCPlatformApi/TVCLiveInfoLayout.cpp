#include "TVCLiveInfoLayout.h"

#include "TVCAlertView.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// A text box's text cut to its limit, its cursor at the end.
template<typename Box> bool cutBox(Box *box, int limit)
{
    const QString current = box->toPlainText();
    if (current.size() <= limit)
        return false;
    const QSignalBlocker blocker(box);
    box->setPlainText(current.left(limit));
    box->moveCursor(QTextCursor::End);
    return true;
}

} // namespace

TVCLiveInfoLayout::TVCLiveInfoLayout(TVCLiveInfoBase *dialog_) : dialog(dialog_) {}

int TVCLiveInfoLayout::liveStatus()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getLiveStatus() : TVCPlatformApi::Normal;
}

bool TVCLiveInfoLayout::isPreparing()
{
    return liveStatus() == TVCPlatformApi::PrepareLive;
}

QString TVCLiveInfoLayout::text(const char *key) const
{
    return QCoreApplication::translate(dialog->metaObject()->className(), key);
}

void TVCLiveInfoLayout::setUpFrame(TVCDpiHelper dpiHelper, TVCThemeManager::CssIndex sheet, const QSize &size) const
{
    dpiHelper.setCss(dialog, {TVCThemeManager::CssIndex(2), TVCThemeManager::CssIndex(42), sheet});
    if (size.isValid())
        dpiHelper.setFixedSize(dialog, size);
    dialog->setWindowTitle(text("LiveInfo.liveinformation"));
    dialog->setHasCloseButton(false);
    dialog->setHasBorder(true);
    dialog->content()->setFocusPolicy(Qt::StrongFocus);
    if (TVCPlatformBase *platform = dialog->getPlatform())
        platform->liveInfoDialog = dialog;
}

QLabel *TVCLiveInfoLayout::addCaptionRow(QBoxLayout *row, const char *labelName, const QString &caption,
                                         int leastHeight) const
{
    auto *label = new QLabel(caption, row->parentWidget());
    label->setObjectName(QString::fromLatin1(labelName));
    row->addWidget(label);
    row->addItem(new QSpacerItem(40, leastHeight, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(dialog->createResolutionButtonsFrame());
    return label;
}

TVCLiveInfoLayout::Buttons TVCLiveInfoLayout::addButtons(QHBoxLayout *row, QWidget *parent, ButtonFocus focus) const
{
    auto *ok = new QPushButton(text("OK"), parent);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setProperty("useFor", "Ok");
    auto *cancel = new QPushButton(text("Cancel"), parent);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("useFor", "Cancel");
    if (focus == ButtonFocus::OkDefault) {
        ok->setAutoDefault(true);
        ok->setDefault(true);
    } else {
        ok->setFocusPolicy(Qt::NoFocus);
        cancel->setFocusPolicy(Qt::NoFocus);
    }
    row->addStretch(1);
    // The go-live step ends at the right, where the next platform's step begins.
    const bool preparing = isPreparing();
    row->addWidget(preparing ? cancel : ok);
    row->addWidget(preparing ? ok : cancel);
    return {ok, cancel};
}

bool TVCLiveInfoLayout::cutToLimit(QLineEdit *edit, int limit)
{
    const QString current = edit->text();
    if (current.size() <= limit)
        return false;
    const QSignalBlocker blocker(edit);
    edit->setText(current.left(limit));
    return true;
}

bool TVCLiveInfoLayout::cutToLimit(QPlainTextEdit *edit, int limit)
{
    return cutBox(edit, limit);
}

bool TVCLiveInfoLayout::cutToLimit(QTextEdit *edit, int limit)
{
    return cutBox(edit, limit);
}

QDialogButtonBox::StandardButton TVCLiveInfoLayout::warn(const QString &message) const
{
    return TVCAlertView::warning(dialog, text("Alert.Title"), message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

void TVCLiveInfoLayout::warnTitleLength(int limit) const
{
    TVCPlatformBase *platform = dialog->getPlatform();
    const QString channel = platform ? platform->syncChannelInfo().value(channel_data::g_channelName).toString() : QString();
    warn(text("LiveInfo.Title.Length.Check.arg")
             .replace(QLatin1String("%1"), QString::number(limit))
             .replace(QLatin1String("%2"), channel));
}

bool TVCLiveInfoLayout::startSave(const char *who) const
{
    if (dialog->getIsLoading()) {
        TVC_INFO(dialog->metaObject()->className(), "%s ignore OK Button Click, because is loading", who);
        return false;
    }
    dialog->showLoading(dialog->content());
    return true;
}

void TVCLiveInfoLayout::endSave(bool ok, const char *what) const
{
    dialog->hideLoading();
    TVC_INFO(dialog->metaObject()->className(), "%s %s", what, ok ? "succeed" : "failed");
    if (ok)
        dialog->accept();
}

bool TVCLiveInfoLayout::endLoad(bool ok) const
{
    dialog->hideLoading();
    if (ok || isPreparing())
        return true;
    dialog->reject();
    return false;
}

TVCPlatformBase *liveInfoPlatform(const QString &uuid, const QVariantMap &record)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getPlatformById(uuid, record, false) : nullptr;
}
