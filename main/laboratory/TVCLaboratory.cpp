/*
 * Shows the laboratory dialog: a list of labs, and beside it the checked lab's title, on/off
 * button and web detail page. The button group's checked item is the current lab, and the open
 * button's "selected" property is the on/off state that clicks and page messages go by. A click
 * leads to openLab or closeLab, which may install the lab, load its plug-in or ask for a restart.
 * Changes that need no restart pass through updateOpenButtonState, which restyles the button,
 * tells the page and saves the state.
 */
#include "TVCLaboratory.h"

#include "TVCLaboratoryInstallView.h"
#include "TVCLaboratoryItem.h"
#include "TVCLaboratoryManage.h"
#include "TVCMainWindow.h"
#include "TVCMessageBox.h"
#include "TVCThemeManager.h"
#include "TVCAlertView.h"
#include "app-state.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-interface.h"
#include "libwebview.h"
#include "live-objects.h"
#include "obs-ext-modules.h"
#include "tracelog.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The main window's restart (its slot restartTalvoApp(bool)); nothing without a main window.
void restartApp()
{
    // The direct connection runs the slot before invokeMethod returns, which lets askRestart test
    // right afterwards whether the app is closing. The slot is found by its name at run time, so
    // renaming it would still compile but no longer restart.
    if (TVCMainWindow *main = TVCMainWindow::Get())
        QMetaObject::invokeMethod(main, "restartTalvoApp", Qt::DirectConnection, Q_ARG(bool, false));
}

void flushSelected(QWidget *widget, bool on)
{
    // The state is kept as text that style sheets can match; isCurrentOn() reads it back with
    // toBool(), which takes the string "false" as false.
    tvc_flush_style(widget, "selected", on ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

// Builds the widgets by hand, then the list items, then the browser, and connects signals last.
// The order matters: initLabItems() uses the scroll area, the list layout and the button group, so
// all three must exist before it is called.
TVCLaboratory::TVCLaboratory(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    tvc_laboratory_log(QStringLiteral("laboratory view init"));
    setObjectName(QStringLiteral("TVCLaboratory"));
    dpiHelper.setCss(this, {TVCThemeManager::TVCLaboratory});
    setWindowFlags(windowFlags() | Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(tr("Basic.MainMenu.File.laboratory"));
    resize(820, 600);

    auto *root = new QHBoxLayout(content());
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *frame_labList = new QFrame(content());
    frame_labList->setObjectName(QStringLiteral("frame_labList"));
    auto *listFrameLayout = new QVBoxLayout(frame_labList);
    listFrameLayout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(frame_labList);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content widget follows the width of the area; with the horizontal bar off, anything
    // wider could not be scrolled to.
    scrollArea->setWidgetResizable(true);
    auto *scrollAreaWidgetContents = new QWidget(scrollArea);
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    m_listLayout = new QVBoxLayout(scrollAreaWidgetContents);
    m_listLayout->setSpacing(4);
    scrollArea->setWidget(scrollAreaWidgetContents);
    listFrameLayout->addWidget(scrollArea);
    root->addWidget(frame_labList);

    auto *right = new QWidget(content());
    right->setObjectName(QStringLiteral("rightView"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(30, 30, 30, 10);
    rightLayout->setSpacing(0);
    auto *header = new QHBoxLayout;
    titleLabel = new QLabel(right);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    header->addWidget(titleLabel, 1);
    openLabel = new QLabel(right);
    openLabel->setObjectName(QStringLiteral("openLabel"));
    header->addWidget(openLabel);
    openButton = new QPushButton(right);
    openButton->setObjectName(QStringLiteral("openButton"));
    openButton->setFlat(true);
    openButton->setCursor(Qt::PointingHandCursor);
    header->addWidget(openButton);
    rightLayout->addLayout(header);
    rightLayout->addSpacing(16);
    auto *lineView = new QFrame(right);
    lineView->setObjectName(QStringLiteral("lineView"));
    lineView->setFixedHeight(1);
    rightLayout->addWidget(lineView);
    stackedWidget = new QStackedWidget(right);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // The order of adding fixes the indexes showCurrentPage() uses: this default page is 0 and
    // page_2 is 1. The browser is added later, behind both, so a new page must not be put in front
    // of them.
    auto *page = new QWidget(stackedWidget);
    page->setObjectName(QStringLiteral("page"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 20, 0, 0);
    defaultDescLabel = new QTextEdit(page);
    defaultDescLabel->setObjectName(QStringLiteral("defaultDescLabel"));
    defaultDescLabel->setReadOnly(true);
    defaultDescLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    defaultDescLabel->setFrameShape(QFrame::NoFrame);
    pageLayout->addWidget(defaultDescLabel);
    stackedWidget->addWidget(page);
    auto *page_2 = new QWidget(stackedWidget);
    page_2->setObjectName(QStringLiteral("page_2"));
    auto *page2Layout = new QVBoxLayout(page_2);
    page2Layout->setContentsMargins(30, 0, 30, 10);
    stackedWidget->addWidget(page_2);
    rightLayout->addWidget(stackedWidget, 1);
    auto *lineView1 = new QFrame(right);
    lineView1->setObjectName(QStringLiteral("lineView1"));
    lineView1->setFixedHeight(1);
    rightLayout->addWidget(lineView1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 10, 0, 0);
    bottom->addStretch();
    closeButton = new QPushButton(tr("Close"), right);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setFixedSize(128, 40);
    bottom->addWidget(closeButton);
    rightLayout->addLayout(bottom);
    root->addWidget(right, 1);

    // A button group is exclusive by default, so at most one lab is checked, which is what lets
    // currentLabId() speak of a single lab.
    m_group = new QButtonGroup(this);
    initLabItems();

    // The browser may call back after the dialog has been deleted, so the callbacks hold a guarded
    // pointer and test it instead of capturing this.
    const tvc::GuardedPtr<TVCLaboratory> self = tvc_object_guard(this);
    tvc::browser::Params params;
    params.url(QStringLiteral("about:blank"))
        .initBkgColor(QColor(39, 39, 39, 255))
        .css(QStringLiteral("html, body{ background-color: #272727; }"))
        .showAtLoadEnded(true)
        .loadEnded([self](tvc::browser::Browser *) {
            // A page that has just loaded has not seen earlier messages, so the current button
            // state is sent again here. m_browser is tested too, because it is still unset until
            // newBrowserWidget returns.
            if (tvc_object_is_valid(self) && self->m_browser)
                self->m_browser->send(QStringLiteral("talvoLab"), self->buttonStateMessage());
        })
        .msgReceived([self](tvc::browser::Browser *, const QString &, const QJsonObject &object) {
            if (tvc_object_is_valid(self))
                self->onDetailPageMessage(object);
        });
    // The widget starts on a blank dark page and enters the stacked widget only when
    // loadDetailPage() first shows a lab. Later uses test the pointer, so without a browser the
    // dialog still works but shows no detail page.
    m_browser = tvc::browser::newBrowserWidget(params, [](int) {});

    // buttonClicked reports clicks, not setChecked(), which is why selectLab() calls
    // labItemChanged itself.
    connect(m_group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this, &TVCLaboratory::labItemChanged);
    connect(openButton, &QPushButton::clicked, this, &TVCLaboratory::on_openButton_clicked);
    connect(closeButton, &QPushButton::clicked, this, &TVCLaboratory::on_closeButton_clicked);

    defaultDescLabel->setPlainText(tr("laboratory.default.desc"));
    // Paragraph spacing is a property of each text block, so it is set block by block, after
    // setPlainText has created them: a text of three lines gets three margins of 10. Starting from
    // the block's own format keeps its other settings.
    QTextCursor cursor(defaultDescLabel->document());
    for (QTextBlock block = defaultDescLabel->document()->begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        QTextBlockFormat format = block.blockFormat();
        format.setBottomMargin(10);
        cursor.setBlockFormat(format);
    }
    // Closing the dialog deletes it, so it must be created with new, and code that runs an event
    // loop has to check that it still exists.
    setAttribute(Qt::WA_DeleteOnClose);

    auto applyMargins = [this]() {
        // A visible scroll bar already fills the right edge, so the margin there drops to 0;
        // otherwise it is 12 scaled to the screen. On the first call the dialog is not shown yet,
        // so the bar counts as hidden and the full margin applies.
        const bool bar = scrollArea->verticalScrollBar()->isVisible();
        m_listLayout->setContentsMargins(TVCDpiHelper::calculate(this, 12), TVCDpiHelper::calculate(this, 12),
                                         bar ? 0 : TVCDpiHelper::calculate(this, 12), TVCDpiHelper::calculate(this, 10));
    };
    applyMargins();
    // The margins are scaled numbers, so they have to be worked out again when the scale changes.
    dpiHelper.notifyDpiChanged(this, [applyMargins](double) { applyMargins(); });
}

TVCLaboratory::~TVCLaboratory()
{
    tvc_laboratory_log(QStringLiteral("laboratory view release"));
}

// Creates one checkable item per distinct lab id, in the manager's order. The group only tracks
// the buttons; adding them to the layout is what gives them a parent and so an owner.
void TVCLaboratory::initLabItems()
{
    TVCLaboratoryManage *manage = TVCLaboratoryManage::instance();
    QStringList seen;
    for (const QString &id : manage->getLabIds()) {
        if (seen.contains(id))
            continue; // an id listed twice names one lab
        seen.append(id);
        auto *item = new TVCLaboratoryItem(id, manage->getLabString(id, QStringLiteral("title")));
        m_group->addButton(item);
    }
    for (QAbstractButton *button : m_group->buttons()) {
        m_listLayout->addWidget(button);
        // The cast relies on the group holding nothing but TVCLaboratoryItem buttons, as do
        // selectLab() and labItemChanged(). The scroll area is handed over so that a chosen item
        // can be brought into view.
        static_cast<TVCLaboratoryItem *>(button)->setScrollArea(scrollArea);
    }
    // The stretch takes the spare height, so a short list stays at the top instead of spreading
    // out.
    m_listLayout->addStretch();
}

// An empty id means that no lab is checked; callers use that to choose the default page or to
// ignore a click.
QString TVCLaboratory::currentLabId() const
{
    auto *item = qobject_cast<TVCLaboratoryItem *>(m_group->checkedButton());
    return item ? item->labId() : QString();
}

// Selects a lab from code with the same effect as a click. An unknown id returns false and leaves
// the present selection alone.
bool TVCLaboratory::selectLab(const QString &labId)
{
    for (QAbstractButton *button : m_group->buttons()) {
        if (static_cast<TVCLaboratoryItem *>(button)->labId() == labId) {
            button->setChecked(true);
            labItemChanged(button);
            return true;
        }
    }
    return false;
}

// Reads the state shown on the button, not the saved one. Before the first lab is shown the
// property is unset and counts as off.
bool TVCLaboratory::isCurrentOn() const
{
    return openButton->property("selected").toBool();
}

QJsonObject TVCLaboratory::buttonStateMessage() const
{
    // The action names the state the lab is in, not what a click would do: a lab that is on sends
    // "enableButton".
    const QString action = isCurrentOn() ? QStringLiteral("enableButton") : QStringLiteral("disableButton");
    return QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("action"), action}}}};
}

void TVCLaboratory::onDetailPageMessage(const QJsonObject &object)
{
    // Missing or non-text fields become empty strings, so the callback gets all three values in
    // any case. The lab id goes only to the log, not to the callback.
    const QString page = object.value(QStringLiteral("page")).toString();
    const QString action = object.value(QStringLiteral("action")).toString();
    const QString info = object.value(QStringLiteral("info")).toString();
    tvc_laboratory_log(QStringLiteral("receive detail page js event , lab id is %1 , page is %2 , action is %3 , info is %4 ")
                           .arg(currentLabId(), page, action, info));
    tvc_laboratory_detail_page_js_event(page, action, info);
}

void TVCLaboratory::showEvent(QShowEvent *event)
{
    // The content is set before the base class handles the event, so the dialog does not appear
    // with stale content. Each further show event reads the lab's state and loads its page again.
    showCurrentPage();
    TVCDialogView::showEvent(event);
}

void TVCLaboratory::labItemChanged(QAbstractButton *button)
{
    auto *item = static_cast<TVCLaboratoryItem *>(button);
    // The margins of 50 keep part of the neighbouring items in view, showing that the list goes
    // on.
    if (item->scrollArea())
        item->scrollArea()->ensureWidgetVisible(item, 50, 50);
    tvc_laboratory_log(QStringLiteral("user click lab title is %1").arg(item->labTitle()));
    showCurrentPage();
}

// Brings the right side in line with the checked lab: the default text without a button if there
// is none, otherwise title, state and detail page. It is the common end of showing the dialog,
// clicking an item and selectLab().
void TVCLaboratory::showCurrentPage()
{
    const QString id = currentLabId();
    // Index 1 is the empty page_2, which only holds the place until loadDetailPage() switches to
    // the browser; it stays visible if there is no browser.
    const int index = id.isEmpty() ? 0 : 1;
    tvc_laboratory_log(QStringLiteral("laboratory view show page index is %1").arg(index));
    stackedWidget->setCurrentIndex(index);
    if (index == 0) {
        tvc_laboratory_log(QStringLiteral("laboratory show default page no selected item"));
        titleLabel->setText(tr("laboratory.default.title"));
        openLabel->hide();
        openButton->hide();
        return;
    }
    TVCLaboratoryManage *manage = TVCLaboratoryManage::instance();
    const QString title = manage->getLabString(id, QStringLiteral("title"));
    titleLabel->setText(title);
    const bool tooNew = manage->labRequiresNewerApp(id);
    // A lab that needs a newer app counts as off whatever was saved, and its button is disabled
    // below. updateOpenButtonState() then stores that off state as well.
    const bool checked = tooNew ? false : manage->getLabUseState(id);
    const QString state = checked ? QStringLiteral("checked") : QStringLiteral("unchecked");
    tvc_laboratory_log((manage->isDllTypeLab(id)
                            ? QStringLiteral("currently showing plugin type objects, lab id is %1 , lab name is %2 , checked is %3")
                            : QStringLiteral("currently showing other type object, lab id is %1 , lab name is %2 , checked is %3"))
                           .arg(id, title, state));
    openLabel->show();
    openButton->show();
    openButton->setEnabled(!tooNew);
    // The state is set before the page loads, because the load-ended callback reads it from the
    // button to inform the new page.
    updateOpenButtonState(id, checked);
    loadDetailPage(id);
}

void TVCLaboratory::loadDetailPage(const QString &labId)
{
    TVCLaboratoryManage *manage = TVCLaboratoryManage::instance();
    QString path = manage->getLabDetailPagePath(labId);
    // The lab's own page is preferred; if that file does not exist, the page supplied with the app
    // is used. The second path is not tested for existence.
    if (QFileInfo(path).isFile()) {
        tvc_laboratory_log(QStringLiteral("currently detail page file path is existed"));
        tvc_laboratory_log_path(QStringLiteral("currently detail page lab id is %1 , file path is ").arg(labId) + path);
    } else {
        tvc_laboratory_log(QStringLiteral("currently detail page file path is not existed"));
        path = manage->getAppLabDetailPagePath(labId);
        tvc_laboratory_log_path(QStringLiteral("currently detail app page lab id is %1 , file path is ").arg(labId) + path);
    }
    const QString url = QStringLiteral("%1?lang=%2").arg(QUrl::fromLocalFile(path).toString(), tvc_get_current_language_short_str());
    if (!m_browser)
        return;
    m_browser->setURL(url);
    // One browser widget serves all labs, so it is added only the first time; later calls just
    // change its address. Adding it also makes the stacked widget its parent.
    if (stackedWidget->indexOf(m_browser) < 0)
        stackedWidget->addWidget(m_browser);
    stackedWidget->setCurrentWidget(m_browser);
}

// Applies a state to the button, the label and the page, and saves it. A lab that is no longer the
// current one is ignored entirely, so its state is not saved here either.
void TVCLaboratory::updateOpenButtonState(const QString &labId, bool checked)
{
    if (labId.isEmpty() || labId != currentLabId())
        return;
    TVCLaboratoryManage *manage = TVCLaboratoryManage::instance();
    tvc_laboratory_log(QStringLiteral("change current lab open button check state, lab id is %1, lab title is %2 , check state is %3 ")
                           .arg(labId, manage->getLabString(labId, QStringLiteral("title")),
                                checked ? QStringLiteral("checked") : QStringLiteral("unchecked")));
    // This must come before buttonStateMessage(), which reads the state back from the button; the
    // other way round the page would be told the old state.
    flushSelected(openButton, checked);
    flushSelected(openLabel, checked);
    openLabel->setText(checked ? tr("laboratory.item.open.using") : tr("laboratory.item.open.unused"));
    if (m_browser) {
        const QJsonObject message = buttonStateMessage();
        tvc_laboratory_log(QStringLiteral("send detail page button js event is %1")
                               .arg(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Indented))));
        m_browser->send(QStringLiteral("talvoLab"), message);
    }
    // This also runs when a lab is merely shown, in which case it usually writes back the value
    // just read.
    manage->saveLabUseState(labId, checked);
}

void TVCLaboratory::on_openButton_clicked()
{
    const QString id = currentLabId();
    if (id.isEmpty())
        return;
    // The button works as a toggle on the state shown: on leads to closeLab, off to openLab.
    // Neither is certain to change it, as the user may decline a restart or an install may fail.
    if (isCurrentOn()) {
        tvc_laboratory_log(QStringLiteral("user click open checkbox button state is unchecked, lab id is %1 ").arg(id));
        closeLab(id);
        return;
    }
    tvc_laboratory_log(QStringLiteral("user click open checkbox button state is checked , lab id is %1 ").arg(id));
    // The log fields keep a bare pointer into this array, so it needs a name that outlives the
    // call; a temporary would be gone by then.
    const QByteArray idText = id.toUtf8();
    const tvc_log_fields_t fields{{"sri-laboratory", idText.constData()}};
    tvc_logex(false, TVC_LOG_INFO, "LaboratoryModule", __FILE__, __LINE__, fields, 0,
              "user click open checkbox button state is checked");
    openLab(id);
}

void TVCLaboratory::showWarning(const QString &text)
{
    TVCAlertView::warning(nullptr, tr("Alert.Title"), text, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

// Takes one of three routes: a lab without needInstall only triggers the callback, a downloaded
// one goes straight to the restart check, and any other is installed first. On the first route
// this code leaves the button and the saved state untouched.
void TVCLaboratory::openLab(const QString &labId)
{
    TVCLaboratoryManage *manage = TVCLaboratoryManage::instance();
    if (!manage->getLabBool(labId, QStringLiteral("needInstall"))) {
        tvc_laboratory_log(QStringLiteral("user click is not need install, lab id is %1").arg(labId));
        tvc_laboratory_click_open_button(labId, true);
        return;
    }
    if (manage->checkLabDownloaded(labId)) {
        tvc_laboratory_log(QStringLiteral("The current lab is downloaded successfully, no installation is required, lab id is %1").arg(labId));
        checkOpenRestart(labId, false);
        return;
    }
    tvc_laboratory_log(QStringLiteral("show user install view"));
    // exec() runs its own event loop, in which this dialog can be closed and deleted. The pointer
    // is tested before any member is used again.
    QPointer<TVCLaboratory> self(this);
    int result = 0;
    {
        TVCLaboratoryInstallView view(labId, this);
        result = view.exec();
    }
    if (!self)
        return;
    switch (result) {
    case TVCLaboratoryInstallView::Installed:
        // A lab that is not a plug-in has no module to load, so having its files installed is
        // enough.
        if (!manage->isDllTypeLab(labId)) {
            tvc_laboratory_log(QStringLiteral("install non-plugin type lab success"));
            checkOpenRestart(labId, true);
            break;
        }
        tvc_laboratory_log(QStringLiteral("start loading the plugins in the plugin directory, lab id is %1").arg(labId));
        // A module loaded before (an earlier version) is not opened again.
        if (manage->isLabPluginLoaded(labId)
            || obs_load_plugin(manage->getLabPluginDllPath(labId).toUtf8().constData(),
                               manage->getLabPluginDataPath(labId).toUtf8().constData())) {
            tvc_laboratory_log(QStringLiteral("loading the plugins in the plugin directory success, lab id is %1").arg(labId));
            tvc_laboratory_log(QStringLiteral("install plugin type lab success"));
            checkOpenRestart(labId, true);
        } else {
            tvc_laboratory_log(QStringLiteral("loading the plugins in the plugin directory failed, lab id is %1").arg(labId));
            tvc_laboratory_log(QStringLiteral("install plugin type lab failed"));
            showWarning(tr("laboratory.item.open.other.reason.failed.text"));
        }
        break;
    case TVCLaboratoryInstallView::NetworkError:
        tvc_laboratory_log(QStringLiteral("install lab network error"));
        showWarning(tr("laboratory.item.open.network.failed.text"));
        break;
    case TVCLaboratoryInstallView::OtherError:
        tvc_laboratory_log(QStringLiteral("install lab unkown error"));
        showWarning(tr("laboratory.item.open.other.reason.failed.text"));
        break;
    // Any other result, such as leaving the install view early, changes nothing and shows no
    // message.
    default:
        break;
    }
}

// Either turns the lab on at once or, if its entry sets openRestart, leaves that to a restart. In
// the second case the button keeps its state and the callback is not called. installPageEnter only
// selects the wording of the question.
void TVCLaboratory::checkOpenRestart(const QString &labId, bool installPageEnter)
{
    tvc_laboratory_log(QStringLiteral("check if a restart is required to open the lab, lab id is %1").arg(labId));
    if (TVCLaboratoryManage::instance()->getLabBool(labId, QStringLiteral("openRestart"))) {
        showOpenRestartAlert(labId, installPageEnter);
        return;
    }
    tvc_laboratory_log(QStringLiteral("The current lab does not need to restart, lab id is %1").arg(labId));
    updateOpenButtonState(labId, true);
    tvc_laboratory_click_open_button(labId, true);
}

bool TVCLaboratory::showOpenRestartAlert(const QString &labId, bool installPageEnter)
{
    tvc_laboratory_log(QStringLiteral("The current lab show restart alert view , lab id is %1 , installPageEnter is %2")
                           .arg(labId)
                           .arg(installPageEnter ? 1 : 0));
    return askRestart(labId, installPageEnter ? tr("laboratory.item.install.finished.restartapp.content")
                                              : tr("laboratory.item.open.restart.text"),
                      true);
}

// Returns whether the user agreed to restart, not whether the app is really closing. Any answer
// but Yes, including dismissing the box, leaves the saved state as it was.
bool TVCLaboratory::askRestart(const QString &labId, const QString &text, bool useState)
{
    const auto answer = TVCMessageBox::question(this, tr("Confirm"), text,
                                                QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::NoButton);
    if (answer != QDialogButtonBox::Yes) {
        tvc_laboratory_log(QStringLiteral("user clicked not restart button, lab id is %1").arg(labId));
        return false;
    }
    tvc_laboratory_log(QStringLiteral("user clicked restart now, lab id is %1").arg(labId));
    restartApp();
    // The restart may not go ahead, so the new state is saved only once the main window is
    // closing; otherwise the settings would claim a change that never took effect. It goes
    // straight to the manager because the button on screen is not updated.
    if (tvc_is_main_window_closing()) {
        tvc_laboratory_log(QStringLiteral("restart now, current app is closing, lab id is %1, use state %2")
                               .arg(labId)
                               .arg(useState ? 1 : 0));
        TVCLaboratoryManage::instance()->saveLabUseState(labId, useState);
    }
    return true;
}

// Mirrors openLab without the install step: a lab without needInstall only gets the callback, one
// with closeRestart is turned off through a restart, and the rest are switched off at once.
void TVCLaboratory::closeLab(const QString &labId)
{
    TVCLaboratoryManage *manage = TVCLaboratoryManage::instance();
    if (!manage->getLabBool(labId, QStringLiteral("needInstall"))) {
        tvc_laboratory_log(QStringLiteral("user close lab is not need install, lab id is %1 ").arg(labId));
        tvc_laboratory_click_open_button(labId, false);
        return;
    }
    if (manage->getLabBool(labId, QStringLiteral("closeRestart"))) {
        tvc_laboratory_log(QStringLiteral("show close lab restart alert view"));
        askRestart(labId, tr("laboratory.item.close.restart.text"), false);
        return;
    }
    tvc_laboratory_log(QStringLiteral("user close lab is not restart, lab id is %1 ").arg(labId));
    // The button and the saved state change before the callback runs, the same order as when a lab
    // is opened.
    updateOpenButtonState(labId, false);
    tvc_laboratory_click_open_button(labId, false);
}

void TVCLaboratory::on_closeButton_clicked()
{
    close();
}
