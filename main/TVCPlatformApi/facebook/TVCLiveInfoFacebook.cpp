/*
 * Builds the dialog in which a user sets up or edits a Facebook live: where it is shared, its
 * title, description and game. The constructor fills the form from the platform's prepared live
 * info, and the two share boxes depend on each other, since the first decides which list the
 * second offers. OK runs a permission check, copies the fields into the prepared info, then
 * updates, starts or just stores the live depending on the live state. A failed save puts the
 * earlier info back and leaves the dialog open. Replies arrive through callbacks that hold a
 * QPointer, because the dialog may be gone by then.
 */
#include "TVCLiveInfoFacebook.h"

#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCLoadingComboBox.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "frontkit-interface.h"
#include "log-setup.h"

#include <QApplication>
#include <QBitmap>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const char *kModule = "TVCLiveInfoFacebook";
// Unscaled sizes: the row height goes through TVCDpiHelper::calculate before use, and a game list
// longer than kMaxRows scrolls instead of growing.
const int kRowHeight = 40;
const int kMaxRows = 5;

// Looks keys up in the dialog's own translation context. Inside TVCFacebookGameLineEdit an
// unqualified text() means QLineEdit::text() instead, because the member hides this function.
QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoFacebook", key);
}

// Without an API instance the status counts as Normal, so the PrepareLive branches are skipped.
int liveStatus()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getLiveStatus() : TVCPlatformApi::Normal;
}

// Asked separately from liveStatus() and tested before it on OK: a running live is updated,
// whatever the platform status says.
bool storeLiving()
{
    return TVCChannelDataAPI::getInstance()->isLiving();
}

// The new layout belongs to the column once addLayout has taken it, so callers only add widgets to
// it. The default side margins suit the field rows; the button row passes its own.
QHBoxLayout *row(QVBoxLayout *column, const char *name, int left = 25, int right = 25)
{
    auto *layout = new QHBoxLayout;
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(10);
    layout->setContentsMargins(left, 0, right, 0);
    column->addLayout(layout);
    return layout;
}

QLabel *rowLabel(const QString &caption, const char *name, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    // Same width as labelOpen in setupForm, so that the fields of all rows start at the same x
    // position.
    label->setFixedWidth(115);
    return label;
}

} // namespace

// ---- the game field

TVCFacebookGameLineEdit::TVCFacebookGameLineEdit(QWidget *parent) : QLineEdit(parent)
{
    // The layout sits on the line edit itself, which places the buttons inside the field; the
    // expanding spacer pushes them to the right edge.
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(new QSpacerItem(460, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonClear = new QPushButton(this);
    pushButtonClear->setObjectName(QStringLiteral("pushButtonClear"));
    pushButtonClear->setFixedSize(16, 16);
    // Taking focus here would pull it out of the line edit, and onFocusChanged would then close
    // the game list.
    pushButtonClear->setFocusPolicy(Qt::NoFocus);
    // Without its own cursor the button would show the text cursor inherited from the line edit.
    pushButtonClear->setCursor(Qt::ArrowCursor);
    layout->addWidget(pushButtonClear);
    layout->addItem(new QSpacerItem(6, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    searchButton = new QPushButton(this);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setFixedSize(22, 22);
    searchButton->setFocusPolicy(Qt::NoFocus);
    searchButton->setStyleSheet(QStringLiteral("image: url(:/images/btn-search-off-normal.svg);"));
    layout->addWidget(searchButton);
    layout->addItem(new QSpacerItem(6, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    // No textChanged has arrived yet, so the button's first state has to be set by hand.
    pushButtonClear->setVisible(!text().isEmpty());
    connect(this, &QLineEdit::textChanged, this, &TVCFacebookGameLineEdit::onTextChanged);
    // Clearing the text is enough: the resulting textChanged reaches onTextChanged, which hides
    // the button and emits clearText.
    connect(pushButtonClear, &QPushButton::clicked, this, [this]() { setText(QString()); });
}

// Turns each text change into either a search or a clear. It also runs for text set from code, so
// picking a game from the list emits searchKeyword as well.
void TVCFacebookGameLineEdit::onTextChanged(const QString &value)
{
    if (!value.isEmpty()) {
        pushButtonClear->show();
        emit searchKeyword(value);
        return;
    }
    pushButtonClear->hide();
    emit clearText();
}

void TVCFacebookGameLineEdit::focusInEvent(QFocusEvent *event)
{
    // Only the icon changes here; the base handler must still run, since it does the line edit's
    // own focus work such as showing the cursor.
    searchButton->setStyleSheet(QStringLiteral("image: url(:/images/btn-search-on-normal.svg);"));
    QLineEdit::focusInEvent(event);
}

void TVCFacebookGameLineEdit::focusOutEvent(QFocusEvent *event)
{
    searchButton->setStyleSheet(QStringLiteral("image: url(:/images/btn-search-off-normal.svg);"));
    QLineEdit::focusOutEvent(event);
}

TVCLiveInfoFacebookListWidget::TVCLiveInfoFacebookListWidget(QWidget *parent) : QListWidget(parent)
{
    TVCWidgetDpiAdapter::init(this);
}

TVCLiveInfoFacebookListWidget::~TVCLiveInfoFacebookListWidget() = default;

bool TVCLiveInfoFacebookListWidget::event(QEvent *event)
{
    // The adapter gets the event together with a lambda that leads to the list's normal handling,
    // so the base call is made from there and not here.
    return TVCWidgetDpiAdapter::event(this, event, [this](QEvent *e) { return QListWidget::event(e); });
}

// ---- the dialog

TVCLiveInfoFacebook::TVCLiveInfoFacebook(TVCPlatformBase *platform_, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCLiveInfoBase(platform_, parent, dpiHelper), facebook(qobject_cast<TVCPlatformFacebook *>(platform_))
{
    // First value for the rollback in onSaveResult; saveFields replaces it with the current
    // prepared info before each save.
    if (facebook)
        savedLiveInfo = facebook->defaultLiveInfo();
    TVC_INFO(kModule, "%s", "Facebook liveinfo Will show");
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(42), TVCThemeManager::CssIndex(77)});
    // Creates the field widgets, so it has to come before the lines below that fill or connect
    // them.
    setupForm();
    setWindowTitle(text("LiveInfo.liveinformation"));
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    if (facebook) {
        facebook->setRequestReceiver(this);
        facebook->liveInfoDialog = this;
    }

    // If the platform is not a Facebook one, a default-constructed info fills the form and the
    // handlers return early on the null pointer.
    const FacebookPrepareLiveInfo info = facebook ? facebook->getPrepareLiveInfo() : FacebookPrepareLiveInfo();
    shareFirstObject->setComboxTitleData(info.firstObjectName, QString());
    shareSecondObject->setComboxTitleData(info.secondObjectName, info.secondObjectId);
    // A running live cannot move to another target. The second box stays usable only for target 0,
    // where it holds the privacy setting and not a group or page.
    if (storeLiving()) {
        shareFirstObject->setEnabled(false);
        if (!isTarget(0))
            shareSecondObject->setEnabled(false);
    }
    // The names are fetched at each press, so the box shows the platform's list as it is at that
    // moment.
    connect(shareFirstObject, &QPushButton::pressed, this, [this]() {
        if (facebook)
            shareFirstObject->showItems(facebook->getTargetNames());
    });
    connect(shareFirstObject, &TVCLoadingCombox::clickItemIndex, this, &TVCLiveInfoFacebook::chooseTarget);
    connect(shareSecondObject, &QPushButton::pressed, this, &TVCLiveInfoFacebook::onSecondObjectPressed);
    connect(shareSecondObject, &TVCLoadingCombox::clickItemIndex, this, &TVCLiveInfoFacebook::chooseSecondObject);

    gameListWidget = new TVCLiveInfoFacebookListWidget(this);
    gameListWidget->setObjectName(QStringLiteral("gameListWidget"));
    // A separate frameless window can reach beyond the dialog's edges. It must not accept focus or
    // activate itself, because the user goes on typing in the game field while the results are
    // showing.
    gameListWidget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    gameListWidget->setAttribute(Qt::WA_ShowWithoutActivating);
    gameListWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    gameListWidget->setFocusPolicy(Qt::NoFocus);
    gameListWidget->hide();
    connect(gameLineEdit, &TVCFacebookGameLineEdit::searchKeyword, this, &TVCLiveInfoFacebook::searchGame);
    connect(gameLineEdit, &TVCFacebookGameLineEdit::clearText, this, [this]() {
        gameListWidget->clear();
        gameListWidget->hide();
    });
    connect(gameListWidget, &QListWidget::itemClicked, this, &TVCLiveInfoFacebook::onGameItemClicked);
    // The list is the context object, so the connection ends with the list, which onFocusChanged
    // uses. focusChanged is application-wide, so the handler also sees focus moves in other
    // windows.
    connect(qApp, &QApplication::focusChanged, gameListWidget,
            [this](QWidget *old, QWidget *now) { onFocusChanged(old, now); });

    titleField->setText(info.title);
    descriptionTitle->setPlainText(info.description);
    gameLineEdit->setText(info.gameName);
    for (QWidget *field : {static_cast<QWidget *>(titleField), static_cast<QWidget *>(descriptionTitle),
                           static_cast<QWidget *>(gameLineEdit)}) {
        QPalette colours = field->palette();
        // All three colour groups are set so that the placeholder looks the same when the window
        // is inactive or the field disabled.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            colours.setColor(group, QPalette::PlaceholderText, Qt::white);
        field->setPalette(colours);
    }
    // Queued because checkTitle may replace the text and open a modal alert, which should wait
    // until the line edit has finished handling the keystroke. Being connected after the fields
    // are filled, it does not run for the restored title.
    connect(titleField, &QLineEdit::textChanged, this, &TVCLiveInfoFacebook::checkTitle, Qt::QueuedConnection);
    connect(gameLineEdit, &QLineEdit::textChanged, this, &TVCLiveInfoFacebook::updateOkButton);
    connect(descriptionTitle, &QTextEdit::textChanged, this, &TVCLiveInfoFacebook::updateOkButton);
    dpiHelper.notifyDpiChanged(this, [this](double, double, bool firstShow) {
        if (!firstShow)
            return;
        // Put off to the next event loop pass, so that hasFocus() is read after the first show has
        // settled the focus. The tvcFocus property then gives the style sheet the right starting
        // look.
        QMetaObject::invokeMethod(
            this,
            [this]() {
                tvc_flush_style(titleField, "tvcFocus", titleField->hasFocus());
                tvc_flush_style(gameLineEdit, "tvcFocus", gameLineEdit->hasFocus());
                tvc_flush_style(descriptionTitle, "tvcFocus", descriptionTitle->hasFocus());
            },
            Qt::QueuedConnection);
    });

    updateStepTitle(okButton);
    if (liveStatus() == TVCPlatformApi::PrepareLive) {
        // Re-adding the button moves it to the end of the row: spacer, OK, Cancel becomes spacer,
        // Cancel, OK.
        buttonRow->removeWidget(okButton);
        buttonRow->addWidget(okButton);
    }
    updateOkButton();
}

TVCLiveInfoFacebook::~TVCLiveInfoFacebook() = default;

// Builds the rows from top to bottom inside content() and assigns the widget members. It fills in
// no live data; the constructor does that afterwards.
void TVCLiveInfoFacebook::setupForm()
{
    QWidget *form = content();
    form->setObjectName(QStringLiteral("TVCLiveInfoFacebook"));
    auto *column = new QVBoxLayout(form);
    column->setSpacing(0);
    column->setContentsMargins(0, 30, 0, 0);

    QHBoxLayout *titleRow = row(column, "horizontalLayout_6", 25, 25);
    platformNameLabel = new QLabel(QStringLiteral("Facebook"), form);
    platformNameLabel->setObjectName(QStringLiteral("platformNameLabel"));
    titleRow->addWidget(platformNameLabel);
    titleRow->addStretch();
    titleRow->addWidget(createResolutionButtonsFrame());
    column->addSpacing(20);

    QHBoxLayout *targetRow = row(column, "horizontalLayout");
    labelOpen = new QLabel(form);
    labelOpen->setObjectName(QStringLiteral("labelOpen"));
    labelOpen->setFixedWidth(115);
    // Rich text allows the required mark to have its own colour, and pre-wrap keeps the spaces of
    // the translated caption, which HTML would otherwise collapse.
    labelOpen->setText(QStringLiteral("<html><head/><body><p style='white-space: pre-wrap;'>%1<span "
                                      "style='color:#c34151;font-weight:normal;'>*</span></p></body></html>")
                           .arg(text("facebook.liveinfo.Public.Title")));
    shareFirstObject = new TVCLoadingCombox(form, TVCDpiHelper());
    shareFirstObject->setObjectName(QStringLiteral("shareFirstObject"));
    shareSecondObject = new TVCLoadingCombox(form, TVCDpiHelper());
    shareSecondObject->setObjectName(QStringLiteral("shareSecondObject"));
    targetRow->addWidget(labelOpen);
    // Equal stretch factors split the width left over by the label evenly between the two boxes.
    targetRow->addWidget(shareFirstObject, 1);
    targetRow->addWidget(shareSecondObject, 1);
    column->addSpacing(10);

    QHBoxLayout *titleFieldRow = row(column, "horizontalLayout_2");
    titleField = new QLineEdit(form);
    titleField->setObjectName(QStringLiteral("titleField"));
    titleField->setPlaceholderText(text("facebook.liveinfo.title.placeholder"));
    titleFieldRow->addWidget(rowLabel(text("LiveInfo.base.Title"), "labelTitle", form));
    titleFieldRow->addWidget(titleField, 1);
    column->addSpacing(10);

    QHBoxLayout *descriptionRow = row(column, "horizontalLayout_3");
    QLabel *labelDescription = rowLabel(text("LiveInfo.Base.Description"), "labelDescription", form);
    labelDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionTitle = new QTextEdit(form);
    descriptionTitle->setObjectName(QStringLiteral("descriptionTitle"));
    // Pasted formatting is dropped, in line with saveFields, which reads the description back as
    // plain text.
    descriptionTitle->setAcceptRichText(false);
    descriptionTitle->setFrameShape(QFrame::NoFrame);
    descriptionTitle->setPlaceholderText(text("Live.info.Description"));
    descriptionRow->addWidget(labelDescription, 0, Qt::AlignTop);
    descriptionRow->addWidget(descriptionTitle, 1);
    column->addSpacing(10);

    QHBoxLayout *gameRow = row(column, "horizontalLayout_7");
    gameLineEdit = new TVCFacebookGameLineEdit(form);
    gameLineEdit->setObjectName(QStringLiteral("gameLineEdit"));
    gameLineEdit->setPlaceholderText(text("facebook.liveinfo.game.placeholder"));
    gameRow->addWidget(rowLabel(text("facebook.liveinfo.game.title"), "gameLabel", form));
    gameRow->addWidget(gameLineEdit, 1);
    column->addSpacing(30);
    // The dialog's room beyond the form goes here, so the form stays under its title.
    column->addStretch(1);

    auto *lineView = new QWidget(form);
    lineView->setObjectName(QStringLiteral("lineView"));
    lineView->setFixedHeight(1);
    column->addWidget(lineView);
    column->addSpacing(20);

    buttonRow = row(column, "horizontalLayout_5", 0, 30);
    // Takes up the free width, so the buttons sit at the right edge.
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = new QPushButton(text("OK"), form);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setProperty("useFor", "Ok");
    okButton->setFocusPolicy(Qt::NoFocus);
    cancelButton = new QPushButton(text("Cancel"), form);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setProperty("useFor", "Cancel");
    cancelButton->setFocusPolicy(Qt::NoFocus);
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);
    column->addSpacing(20);
    connect(okButton, &QPushButton::clicked, this, &TVCLiveInfoFacebook::on_okButton_clicked);
    connect(cancelButton, &QPushButton::clicked, this, &TVCLiveInfoFacebook::on_cancelButton_clicked);
}

// The chosen target is not stored as an index; it is derived by comparing the first box's title
// with the platform's name list. Index 0 goes with privacy, 1 with groups and 2 with pages.
// value() returns an empty string for an index past the end instead of failing.
bool TVCLiveInfoFacebook::isTarget(int index) const
{
    return facebook && shareFirstObject->getComboxTitle() == facebook->getTargetNames().value(index);
}

// "Nothing chosen yet" is recognised by its caption alone. chooseTarget and onListLoaded put these
// same translated strings into the second box, so a new or changed placeholder key has to be
// changed in all three places.
bool TVCLiveInfoFacebook::isPlaceholder(const QString &title) const
{
    return title == text("facebook.liveinfo.Select.Group") || title == text("facebook.liveinfo.Select.Page");
}

// Maps the target to the kind under which the platform keeps the second box's items. The result is
// empty when the first box's title matches none of the three.
QString TVCLiveInfoFacebook::secondKind() const
{
    if (isTarget(0))
        return TVCPlatformFacebook::kPrivacyKind;
    if (isTarget(1))
        return TVCPlatformFacebook::kGroupKind;
    if (isTarget(2))
        return TVCPlatformFacebook::kPageKind;
    return {};
}

// Only the second box decides: OK is off while it still asks for a group or page. The text fields
// have no influence on the result, although their changes call this too.
void TVCLiveInfoFacebook::updateOkButton()
{
    okButton->setEnabled(!isPlaceholder(shareSecondObject->getComboxTitle()));
}

void TVCLiveInfoFacebook::chooseTarget(int index)
{
    if (!facebook)
        return;
    const QString chosen = facebook->getTargetNames().value(index);
    // Picking the same target again must not reset the second box, or a group or page already
    // chosen would be lost.
    if (chosen == shareFirstObject->getComboxTitle())
        return;
    // Has to come before the isTarget calls below, which read the title from this box.
    shareFirstObject->setComboxTitleData(chosen, QString());
    // Privacy has a usable default, so OK stays available. Groups and pages start with a
    // placeholder and an empty id, which disables OK until one is picked.
    if (isTarget(0))
        shareSecondObject->setComboxTitleData(text("facebook.privacy.type.all"), TVCPlatformFacebook::kPrivacyEveryone);
    else if (isTarget(1))
        shareSecondObject->setComboxTitleData(text("facebook.liveinfo.Select.Group"), QString());
    else
        shareSecondObject->setComboxTitleData(text("facebook.liveinfo.Select.Page"), QString());
    // The bytes are kept in a named variable so that constData() stays valid for the call below.
    const QByteArray step = QStringLiteral("Facebook liveinfo shareFirstObject title is %1,update shareSecondObject title is %2")
                                .arg(chosen, shareSecondObject->getComboxTitle())
                                .toUtf8();
    TVC_UI_STEP(kModule, step.constData(), "Click");
    updateOkButton();
}

// Fills the second box when it is pressed. Privacy items are shown at once from the platform;
// groups and pages are requested on each press, with a loading state until onListLoaded gets the
// reply.
void TVCLiveInfoFacebook::onSecondObjectPressed()
{
    if (!facebook)
        return;
    if (isTarget(0)) {
        shareSecondObject->showItems(facebook->getItemNames(TVCPlatformFacebook::kPrivacyKind));
        return;
    }
    const bool group = isTarget(1);
    if (!group && !isTarget(2))
        return;
    TVC_UI_STEP(kModule, group ? "Facebook group comboBox" : "Facebook page comboBox", "Click");
    // Turns null when the dialog is destroyed, so a late reply is dropped.
    const QPointer<TVCLiveInfoFacebook> self(this);
    const auto loaded = [self, group](TVCAPIFacebookType result) {
        if (self)
            self->onListLoaded(result, group);
    };
    if (group)
        facebook->loadGroupList(loaded, this);
    else
        facebook->loadPageList(loaded, this);
    shareSecondObject->showLoading();
}

void TVCLiveInfoFacebook::onListLoaded(TVCAPIFacebookType result, bool group)
{
    if (result == TVCAPIFacebookNetworkError) {
        TVC_INFO(kModule, "%s", "Facebook liveinfo showNetworkErrorAlert");
        // The user may have switched target or closed the box while the request ran, so the alert
        // appears only if this same kind is still selected and the box is still checked.
        if (isTarget(group ? 1 : 2) && shareSecondObject->isChecked())
            TVCAlertView::warning(this, text("Alert.Title"), text("login.check.note.network"), QDialogButtonBox::Ok,
                                  QDialogButtonBox::Ok);
        return;
    }
    if (result != TVCAPIFacebookSuccess) {
        showErrorAlert(result);
        return;
    }
    const QString kind = group ? TVCPlatformFacebook::kGroupKind : TVCPlatformFacebook::kPageKind;
    const QStringList names = facebook->getItemNames(kind);
    const QStringList ids = facebook->getItemIds(kind);
    const QString placeholder = text(group ? "facebook.liveinfo.Select.Group" : "facebook.liveinfo.Select.Page");
    if (names.isEmpty()) {
        shareSecondObject->setComboxTitleData(placeholder, QString());
        shareSecondObject->showTitleMessage(text(group ? "facebook.empty.grouplist.tip" : "facebook.empty.pagelist.tip"));
    } else {
        // The earlier choice is looked up by id, so a changed name is picked up. With ids {a, b,
        // c} and b stored, current is 1 and the box takes names[1]. If the id is no longer listed,
        // indexOf gives -1 and the placeholder returns, which also disables OK below.
        const int current = int(ids.indexOf(shareSecondObject->getComboxData()));
        if (current >= 0)
            shareSecondObject->setComboxTitleData(names.value(current), ids.value(current));
        else
            shareSecondObject->setComboxTitleData(placeholder, QString());
        shareSecondObject->showItemsWithSelection(names, ids);
    }
    updateOkButton();
}

void TVCLiveInfoFacebook::chooseSecondObject(int index)
{
    if (!facebook)
        return;
    const QString kind = secondKind();
    QString name;
    QString id;
    // Fills name and id for the chosen row; both start out empty.
    facebook->getItemAt(kind, index, name, id);
    shareSecondObject->setComboxTitleData(name, id);
    const QByteArray step = QStringLiteral("Facebook liveinfo shareSecondObject type is %1 and title is %2")
                                .arg(kind, name)
                                .toUtf8();
    TVC_UI_STEP(kModule, step.constData(), "Click");
    updateOkButton();
}

// Shortens to at most maxBytes of UTF-8 without splitting a character. The byte at cut is the
// first one dropped; while it is a continuation byte (10xxxxxx) the cut moves back to the start of
// that character. For "aé€" (61 C3 A9 E2 82 AC) and a limit of 4, byte 4 is 82, so cut becomes 3;
// byte 3 is E2, a lead byte, and "aé" remains.
QString TVCLiveInfoFacebook::cutUtf8(const QString &value, int maxBytes)
{
    const QByteArray bytes = value.toUtf8();
    if (bytes.size() <= maxBytes)
        return value;
    int cut = maxBytes;
    while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(bytes.left(cut));
}

void TVCLiveInfoFacebook::checkTitle()
{
    const QString title = titleField->text();
    // The limit counts UTF-8 bytes and not characters, so a title with accents or Asian script
    // reaches it with fewer characters.
    if (title.toUtf8().size() > kTitleBytes) {
        {
            // Keeps the shortened text from queueing another checkTitle. The inner scope ends the
            // blocking before the alert opens, so typing is reported again from then on.
            const QSignalBlocker blocker(titleField);
            titleField->setText(cutUtf8(title, kTitleBytes));
        }
        TVCAlertView::warning(TVCMainWindow::Get(), text("Alert.Title"), text("facebook.liveinfo.title.max.length"),
                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    }
    updateOkButton();
}

// ---- OK and Cancel

void TVCLiveInfoFacebook::on_okButton_clicked()
{
    if (!facebook)
        return;
    // Only the logged step differs here; the action itself is chosen after the permission reply.
    if (storeLiving())
        TVC_UI_STEP(kModule, "Facebbok liveinfo update living ok button", "Click");
    else if (liveStatus() == TVCPlatformApi::PrepareLive)
        TVC_UI_STEP(kModule, "Facebook liveinfo goLive button", "Click");
    else
        TVC_UI_STEP(kModule, "Facebook liveinfo ok button", "Click");
    showLoading(content());
    // The key and the permission list belong together and must be chosen as a pair: the timeline
    // needs publish_video, a group publish_to_groups as well, and a page the three page
    // permissions.
    TVCAPIFacebook::TVCAPI key = TVCAPIFacebook::TVCAPICheckTimelineLivingPermission;
    QStringList permissions;
    if (isTarget(0)) {
        permissions = QStringList{QStringLiteral("publish_video")};
    } else if (isTarget(1)) {
        key = TVCAPIFacebook::TVCAPICheckGroupLivingPermission;
        permissions = QStringList{QStringLiteral("publish_video"), QStringLiteral("publish_to_groups")};
    } else if (isTarget(2)) {
        key = TVCAPIFacebook::TVCAPICheckPageLivingPermission;
        permissions = QStringList{QStringLiteral("pages_manage_posts"), QStringLiteral("pages_read_engagement"),
                       QStringLiteral("pages_read_user_content")};
    }
    const QPointer<TVCLiveInfoFacebook> self(this);
    TVCAPIFacebook::instance()->checkPermissions(
        key, permissions,
        [self](TVCAPIFacebookType result) {
            if (!self)
                return;
            // Ends the loading state of the permission check; a second one starts below for the
            // save and is ended by onSaveResult.
            self->hideLoading();
            if (result == TVCAPIFacebookPermissionDenied) {
                self->showErrorAlert(TVCAPIFacebookRequestPermissionRefused);
                return;
            }
            if (result != TVCAPIFacebookPermissionGranted) {
                // An expired token keeps its own code because it closes the dialog and reports the
                // channel; other failures share one general message.
                self->showErrorAlert(result == TVCAPIFacebookTokenExpired ? result : TVCAPIFacebookUpdateFailed);
                return;
            }
            // Each attempt that gets this far starts with an empty list, so Cancel only looks at
            // the refusal of the latest one.
            self->failedObjectIds.clear();
            self->isStartingLive = false;
            self->showLoading(self->content());
            // The save calls below are given nothing but a callback, so the form's values must
            // already be in the platform's prepared info.
            self->saveFields();
            const auto done = [self](TVCAPIFacebookType saved) {
                if (self)
                    self->onSaveResult(saved, false);
            };
            // The live state is read now and not at the click, since it may have changed while the
            // permissions were being checked.
            if (storeLiving()) {
                self->facebook->updateLive(done);
            } else if (liveStatus() == TVCPlatformApi::PrepareLive) {
                self->isStartingLive = true;
                self->facebook->startLive(done);
            } else {
                // Outside a live and its preparation only the item info is saved; the true flag
                // makes onSaveResult skip the messages about living permission.
                self->facebook->updateItemInfo([self](TVCAPIFacebookType saved) {
                    if (self)
                        self->onSaveResult(saved, true);
                });
            }
        },
        this);
}

void TVCLiveInfoFacebook::saveFields()
{
    // The copy must be taken before setPrepareLiveInfo below, since it is what onSaveResult
    // restores after a failure. Starting from it also preserves fields that the form does not
    // show.
    savedLiveInfo = facebook->getPrepareLiveInfo();
    FacebookPrepareLiveInfo info = savedLiveInfo;
    info.firstObjectName = shareFirstObject->getComboxTitle();
    info.secondObjectName = shareSecondObject->getComboxTitle();
    info.secondObjectId = shareSecondObject->getComboxData();
    info.title = titleField->text();
    info.description = descriptionTitle->toPlainText();
    info.gameName = gameLineEdit->text();
    // The field holds only text, so the id is looked up again from the name at save time.
    info.gameId = facebook->getGameIdByName(info.gameName);
    facebook->setPrepareLiveInfo(info);
}

// Ends every kind of save. Success closes the dialog; a failure leaves it open with the user's
// input still in the fields, so OK can be pressed again.
void TVCLiveInfoFacebook::onSaveResult(TVCAPIFacebookType result, bool itemInfoOnly)
{
    hideLoading();
    if (result == TVCAPIFacebookSuccess) {
        accept();
        return;
    }
    // Undoes saveFields, so the platform does not keep values that were refused.
    facebook->setPrepareLiveInfo(savedLiveInfo);
    if (itemInfoOnly) {
        showErrorAlert(result == TVCAPIFacebookTokenExpired ? result : TVCAPIFacebookUpdateFailed);
        return;
    }
    if (result == TVCAPIFacebookPermissionDenied || result == TVCAPIFacebookInvalidRequest) {
        // During a live the target is fixed, so the message speaks of missing rights and no id is
        // recorded.
        if (storeLiving()) {
            showErrorAlert(TVCAPIFacebookNoLivingPermissions);
            return;
        }
        // Remembers the group or page that refused the start, so on_cancelButton_clicked can move
        // away from it.
        if (result == TVCAPIFacebookInvalidRequest && isStartingLive)
            failedObjectIds.append(shareSecondObject->getComboxData());
        showErrorAlert(TVCAPIFacebookLivingPermissionRefused);
        return;
    }
    showErrorAlert(result == TVCAPIFacebookTokenExpired ? result : TVCAPIFacebookUpdateFailed);
}

void TVCLiveInfoFacebook::on_cancelButton_clicked()
{
    TVC_UI_STEP(kModule, "Facebook liveinfo cancel button", "Click");
    // The rollback has already happened, so this matches only if the restored info named the
    // refused object itself. If 7 was stored and starting on 7 is refused, Cancel resets to the
    // timeline; if 5 was stored and 7 was tried, 5 stays.
    if (facebook)
        for (const QString &id : failedObjectIds)
            if (id == facebook->getPrepareLiveInfo().secondObjectId)
                facebook->resetToTimeline();
    reject();
}

void TVCLiveInfoFacebook::showEvent(QShowEvent *event)
{
    // During a live the title and description are requested from the platform each time the dialog
    // is shown, replacing what the constructor put in.
    if (facebook && storeLiving()) {
        showLoading(content());
        const QPointer<TVCLiveInfoFacebook> self(this);
        facebook->getLiveTitleDescription([self](TVCAPIFacebookType result) {
            if (!self)
                return;
            self->hideLoading();
            if (result != TVCAPIFacebookSuccess) {
                self->showErrorAlert(result);
                return;
            }
            // Only target 0 has a privacy setting to fetch. This second request needs its own
            // loading state, because the first was ended above.
            if (self->isTarget(0)) {
                self->showLoading(self->content());
                self->facebook->getLivePrivacy([self](TVCAPIFacebookType privacy, const QString &) {
                    if (!self)
                        return;
                    self->hideLoading();
                    if (privacy != TVCAPIFacebookSuccess) {
                        self->showErrorAlert(privacy);
                        return;
                    }
                    const FacebookPrepareLiveInfo &info = self->facebook->getPrepareLiveInfo();
                    self->shareSecondObject->setComboxTitleData(info.secondObjectName, info.secondObjectId);
                });
            }
            // Runs without waiting for the privacy reply, which touches only the second box.
            self->titleField->setText(self->facebook->getPrepareLiveInfo().title);
            self->descriptionTitle->setPlainText(self->facebook->getPrepareLiveInfo().description);
        });
    }
    TVCLiveInfoBase::showEvent(event);
}

// ---- alerts

void TVCLiveInfoFacebook::showErrorAlert(TVCAPIFacebookType result)
{
    // Stays null only on paths that return early, so text(key) below gets a real key. Results not
    // listed here show no alert.
    const char *key = nullptr;
    switch (result) {
    case TVCAPIFacebookTokenExpired:
        handleTokenExpired();
        return;
    case TVCAPIFacebookRequestPermissionRefused:
        key = "facebook.liveinfo.request.permission.refused";
        break;
    case TVCAPIFacebookLivingPermissionRefused:
        key = "facebook.liveinfo.living.permission.refused";
        break;
    case TVCAPIFacebookNoLivingPermissions:
        key = "facebook.living.no.living.permissions";
        break;
    case TVCAPIFacebookUpdateFailed:
        key = "LiveInfo.live.error.update.failed";
        break;
    default:
        return;
    }
    TVCAlertView::warning(this, text("Alert.Title"), text(key), QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

// Tells the user, closes the dialog, then reports the channel as expired.
void TVCLiveInfoFacebook::handleTokenExpired()
{
    // The alert runs its own event loop, so another reply with an expired token can arrive while
    // it is open; the flag prevents a second alert.
    if (isTokenAlertShowing)
        return;
    isTokenAlertShowing = true;
    showLoading(content());
    const auto answer = TVCAlertView::warning(this, text("Alert.Title"), text("facebook.liveinfo.login.token.expired"),
                                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    hideLoading();
    // Comes before the signal, so the dialog is already rejected when the receivers of
    // channelExpired react.
    reject();
    if (answer == QDialogButtonBox::Ok && facebook)
        emit TVCChannelDataAPI::getInstance()->channelExpired(facebook->getChannelUUID(), false);
    isTokenAlertShowing = false;
}

// ---- the game search

void TVCLiveInfoFacebook::placeGameList(int rows, int rowHeight, int border, int margin)
{
    // The list is a window of its own, so its position has to be in screen coordinates.
    const QPoint below = gameLineEdit->mapToGlobal(QPoint(0, gameLineEdit->height()));
    gameListWidget->move(below);
    // Rows plus margin and border on both sides: 5 rows of 40 with margin 1 and border 1 give 200
    // + 2 + 2 = 204.
    gameListWidget->setFixedSize(gameLineEdit->width(), rowHeight * rows + 2 * margin + 2 * border);
}

void TVCLiveInfoFacebook::searchGame(const QString &keyword)
{
    if (!facebook)
        return;
    TVC_UI_STEP(kModule, "Facebook liveinfo search game tag", "Click");
    // The reply is not there yet, so the size comes from the previous results: 3 items give 3
    // rows, while 0 or 12 give 5. fillGameList corrects it later.
    const int count = gameListWidget->count();
    const int rows = (count == 0 || count > kMaxRows) ? kMaxRows : count;
    placeGameList(rows, TVCDpiHelper::calculate(this, kRowHeight), TVCDpiHelper::calculate(this, 1),
                  TVCDpiHelper::calculate(this, 1));
    setGameListMask();
    gameListWidget->show();
    // Old results go at once, so the list stands empty until the reply for the new keyword fills
    // it.
    gameListWidget->clear();
    const QPointer<TVCLiveInfoFacebook> self(this);
    facebook->searchGames(
        [self](TVCAPIFacebookType result) {
            if (!self)
                return;
            if (result == TVCAPIFacebookNetworkError) {
                TVC_INFO(kModule, "%s", "Facebook liveinfo showNetworkErrorAlert");
                // The alert would only disturb a user who has already left the game field.
                if (self->gameLineEdit->hasFocus())
                    TVCAlertView::warning(self, text("Alert.Title"), text("login.check.note.network"),
                                          QDialogButtonBox::Ok, QDialogButtonBox::Ok);
                return;
            }
            if (result != TVCAPIFacebookSuccess) {
                self->showErrorAlert(result);
                return;
            }
            self->fillGameList(TVCDpiHelper::calculate(self, kRowHeight), TVCDpiHelper::calculate(self, 1),
                               TVCDpiHelper::calculate(self, 1));
            self->setGameListMask();
        },
        keyword);
}

// Rebuilds the list from the platform's latest game results and fits its height to them. The
// caller has to set the mask again afterwards, because the size may have changed.
void TVCLiveInfoFacebook::fillGameList(int rowHeight, int border, int margin)
{
    const QStringList names = facebook->getItemNames(TVCPlatformFacebook::kGameKind);
    gameListWidget->clear();
    for (int i = 0; i < names.size(); ++i) {
        auto *item = new QListWidgetItem(names.at(i), gameListWidget);
        // Type 0 marks a real game; onGameItemClicked ignores other types.
        item->setData(Qt::UserRole, QVariant::fromValue(TVCLoadingComboxItemData{i, names.at(i), 0}));
        item->setSizeHint(QSize(0, rowHeight));
    }
    int rows = qMin(int(names.size()), kMaxRows);
    // No match still gives one row, which carries a message of type 2.
    if (names.isEmpty()) {
        const QString message = text("facebook.liveinfo.game.empty.list");
        auto *item = new QListWidgetItem(message, gameListWidget);
        // Without the selectable flag the message cannot be highlighted, but a click on it is
        // still signalled, hence the type check in onGameItemClicked.
        item->setFlags(Qt::ItemIsEnabled);
        item->setData(Qt::UserRole, QVariant::fromValue(TVCLoadingComboxItemData{0, message, 2}));
        item->setSizeHint(QSize(0, rowHeight));
        rows = 1;
    }
    gameListWidget->setFixedSize(gameLineEdit->width(), rowHeight * rows + 2 * margin + 2 * border);
    // Highlights the game whose name equals the typed text. Without an exact match this is -1,
    // which leaves no current row.
    const int current = int(names.indexOf(gameLineEdit->text()));
    gameListWidget->setCurrentRow(current);
}

// Brings back the results already in the list without a new search. Heights and position are
// worked out again, since the scale or the dialog's place may have changed since they were last
// set.
void TVCLiveInfoFacebook::showGameList()
{
    const int rowHeight = TVCDpiHelper::calculate(this, kRowHeight);
    for (int i = 0; i < gameListWidget->count(); ++i)
        gameListWidget->item(i)->setSizeHint(QSize(0, rowHeight));
    const int count = gameListWidget->count();
    placeGameList((count == 0 || count > kMaxRows) ? kMaxRows : count, rowHeight, TVCDpiHelper::calculate(this, 1),
                  TVCDpiHelper::calculate(this, 1));
    setGameListMask();
    gameListWidget->show();
}

void TVCLiveInfoFacebook::hideGameList()
{
    // Hidden first, so that the focus change caused by clearFocus finds the list invisible and
    // onFocusChanged does not call back into this method.
    gameListWidget->hide();
    gameLineEdit->clearFocus();
}

// Rounds the corners of the frameless window. A mask is a fixed region and does not follow the
// widget's size, so this must be called after each resize.
void TVCLiveInfoFacebook::setGameListMask()
{
    QPainterPath path;
    const int radius = TVCDpiHelper::calculate(this, 3);
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(gameListWidget->size())), radius, radius);
    gameListWidget->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TVCLiveInfoFacebook::onGameItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    const TVCLoadingComboxItemData data = item->data(Qt::UserRole).value<TVCLoadingComboxItemData>();
    // The "no results" row is clickable but is not a game.
    if (data.type != 0)
        return;
    // Setting the text emits searchKeyword, and searchGame shows the list again right away. Hiding
    // it therefore has to come after this line.
    gameLineEdit->setText(data.title);
    hideGameList();
    setFocus();
}

// Ties the list's visibility to the focus: it closes when the focus leaves the game field and
// reopens when the focus returns to a field that has text.
void TVCLiveInfoFacebook::onFocusChanged(QWidget *, QWidget *now)
{
    // The list's viewport is a child widget, so focus on a direct child counts as focus in the
    // list.
    if (now && (now == gameListWidget || now->parentWidget() == gameListWidget))
        return;
    // A window system that activates the popup anyway: the typing stays in the dialog.
    if (!now && QApplication::activeWindow() == gameListWidget) {
        activateWindow();
        return;
    }
    // Also covers a null widget, as when the application loses focus, so the popup does not stay
    // on top of other windows.
    if (now != gameLineEdit) {
        if (gameListWidget->isVisible())
            hideGameList();
        return;
    }
    if (!gameListWidget->isVisible() && !gameLineEdit->text().isEmpty())
        showGameList();
}

// Runs the dialog modally and returns its result code. If the id does not lead to a Facebook
// platform it returns 0, the same value as QDialog::Rejected, so the caller sees it as a cancel.
int showLiveInfoFacebook(const QString &uuid, const QVariantMap &record, QWidget *parent)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCPlatformBase *platform = api ? api->getPlatformById(uuid, record, false) : nullptr;
    if (!qobject_cast<TVCPlatformFacebook *>(platform))
        return 0;
    // Lives on the stack and is destroyed as soon as exec() returns, while requests may still be
    // running; this is why the callbacks check a QPointer.
    TVCLiveInfoFacebook dialog(platform, parent, TVCDpiHelper());
    return dialog.exec();
}
