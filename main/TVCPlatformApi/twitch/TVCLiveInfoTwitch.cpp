/*
 * Builds and runs a modal form that edits a Twitch channel's title, category and ingest server.
 * When shown, it enters a loading state and asks the platform object for the channel;
 * refreshChannel then fills the text fields, and refreshServer fills the server box and ends the
 * loading. Typing in the category field sends searches, whose answers fill a popup list and the
 * name-to-id map that saving relies on. The OK handler compares the fields with the platform's
 * values, sends the changes and leaves the closing to the platform's answer.
 */
#include "TVCLiveInfoTwitch.h"

#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCComboBox.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformTwitch.h"
#include "channel-data.h"
#include "frontkit-interface.h"
#include "libnetclient.h"
#include "live-objects.h"
#include "log-setup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char *kModule = "PlatformService";
const int kTitleLimit = 140;
const QSize kIconSize(38, 52);

// Passes the dialog's class name as the translation context, so the form class and the dialog look
// their strings up in the same place.
QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoTwitch", key);
}

// Without a platform API the status counts as Normal, so callers treat the dialog as neither
// preparing a broadcast nor living.
int liveStatus()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getLiveStatus() : TVCPlatformApi::Normal;
}

// Made once per process, beside the program.
const QPixmap &placeholderBoxArt()
{
    // Local to the function because a QPixmap needs the running application; a namespace-level
    // object would be built before it exists. The path is relative, so it resolves against the
    // working directory.
    static const QPixmap pixmap(QStringLiteral("data/talvo-studio/images/404_boxart-52x72.jpg"));
    return pixmap;
}

} // namespace

namespace Ui {

// The dialog's form, built in code.
class TVCLiveInfoTwitch {
public:
    // Lays out the caption row, the field grid, a separator and the buttons from top to bottom.
    // The widgets are children of form and die with it; deleting this object frees only the
    // pointers. labelTitle gets no text here, because the dialog's constructor sets it with the
    // required-field marking.
    void setupUi(QWidget *form)
    {
        form->setObjectName(QStringLiteral("TVCLiveInfoTwitch"));
        auto *column = new QVBoxLayout(form);
        column->setSpacing(0);
        column->setContentsMargins(0, 30, 0, 0);

        captionLayout = new QHBoxLayout;
        captionLayout->setSpacing(0);
        captionLayout->setContentsMargins(25, 0, 25, 0);
        labelCaption = new QLabel(text("LiveInfo.Twitch.Caption"), form);
        labelCaption->setObjectName(QStringLiteral("labelCaption"));
        labelCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        captionLayout->addWidget(labelCaption);
        // The expanding spacer keeps the caption left and pushes whatever the constructor adds to
        // this row later to the right edge.
        captionLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        column->addLayout(captionLayout);
        column->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));

        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(10);
        grid->setContentsMargins(25, 0, 25, 0);
        labelTitle = new QLabel(form);
        labelTitle->setObjectName(QStringLiteral("labelTitle"));
        // The widest minimum in the first grid column, so it sets where the three input fields
        // begin.
        labelTitle->setMinimumWidth(115);
        lineEditTitle = new QLineEdit(form);
        lineEditTitle->setObjectName(QStringLiteral("lineEditTitle"));
        lineEditTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        labelCategory = new QLabel(text("LiveInfo.Base.Category"), form);
        labelCategory->setObjectName(QStringLiteral("labelCategory"));
        lineEditCategory = new QLineEdit(form);
        lineEditCategory->setObjectName(QStringLiteral("lineEditCategory"));
        lineEditCategory->setMaxLength(100);
        lineEditCategory->setPlaceholderText(text("LiveInfo.Twitch.Category.Placeholder"));
        labelServer = new QLabel(text("LiveInfo.Twitch.Server"), form);
        labelServer->setObjectName(QStringLiteral("labelServer"));
        comboBoxServers = new TVCComboBox(form);
        comboBoxServers->setObjectName(QStringLiteral("comboBoxServers"));
        comboBoxServers->setEditable(false);
        grid->addWidget(labelTitle, 0, 0);
        grid->addWidget(lineEditTitle, 0, 1);
        grid->addWidget(labelCategory, 1, 0);
        grid->addWidget(lineEditCategory, 1, 1);
        grid->addWidget(labelServer, 2, 0);
        grid->addWidget(comboBoxServers, 2, 1);
        column->addLayout(grid);
        // Takes the spare height, so the separator and buttons stay at the bottom when the dialog
        // grows.
        column->addItem(new QSpacerItem(20, 45, QSizePolicy::Minimum, QSizePolicy::Expanding));

        widgetBlackLine = new QWidget(form);
        widgetBlackLine->setObjectName(QStringLiteral("widgetBlackLine"));
        widgetBlackLine->setFixedHeight(1);
        widgetBlackLine->setStyleSheet(QStringLiteral("background:#151515"));
        column->addWidget(widgetBlackLine);
        column->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));

        buttonLayout = new QHBoxLayout;
        buttonLayout->setSpacing(10);
        buttonLayout->setContentsMargins(0, 0, 30, 0);
        buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pushButtonOk = new QPushButton(text("OK"), form);
        pushButtonOk->setObjectName(QStringLiteral("pushButtonOk"));
        pushButtonOk->setProperty("useFor", "Ok");
        pushButtonCancel = new QPushButton(text("Cancel"), form);
        pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
        pushButtonCancel->setProperty("useFor", "Cancel");
        buttonLayout->addWidget(pushButtonOk);
        buttonLayout->addWidget(pushButtonCancel);
        column->addLayout(buttonLayout);
        column->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Fixed));
    }

    // The two row layouts are kept as members because the dialog's constructor still changes them:
    // it adds a frame to this one and may reorder the buttons in the other.
    QHBoxLayout *captionLayout = nullptr;
    QLabel *labelCaption = nullptr;
    QLabel *labelTitle = nullptr;
    QLineEdit *lineEditTitle = nullptr;
    QLabel *labelCategory = nullptr;
    QLineEdit *lineEditCategory = nullptr;
    QLabel *labelServer = nullptr;
    TVCComboBox *comboBoxServers = nullptr;
    QWidget *widgetBlackLine = nullptr;
    QHBoxLayout *buttonLayout = nullptr;
    QPushButton *pushButtonOk = nullptr;
    QPushButton *pushButtonCancel = nullptr;
};

} // namespace Ui

// ---- the suggestion list

TVCLiveInfoTwitchListWidget::TVCLiveInfoTwitchListWidget(QWidget *parent) : QListWidget(parent)
{
    TVCWidgetDpiAdapter::init(this);
}

TVCLiveInfoTwitchListWidget::~TVCLiveInfoTwitchListWidget() = default;

bool TVCLiveInfoTwitchListWidget::event(QEvent *event)
{
    // The adapter sees the event first and is handed the plain list handling as a callback, so
    // QListWidget::event is reached through it and not called directly here.
    return TVCWidgetDpiAdapter::event(this, event, [this](QEvent *e) { return QListWidget::event(e); });
}

// ---- the dialog

TVCLiveInfoTwitch::TVCLiveInfoTwitch(TVCPlatformBase *platform_, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCLiveInfoBase(platform_, parent, dpiHelper), ui(new Ui::TVCLiveInfoTwitch),
      twitch(qobject_cast<TVCPlatformTwitch *>(platform_))
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(2), TVCThemeManager::CssIndex(42),
                            TVCThemeManager::CssIndex(43)});
    // On the first show only, the tvcFocus style of the category field is refreshed. It is queued
    // so that it runs after the current event, with the focus state the field has by then.
    dpiHelper.notifyDpiChanged(this, [this](double, double, bool firstShow) {
        if (!firstShow)
            return;
        QMetaObject::invokeMethod(
            this, [this]() { tvc_flush_style(ui->lineEditCategory, "tvcFocus", ui->lineEditCategory->hasFocus()); },
            Qt::QueuedConnection);
    });
    setWindowTitle(text("LiveInfo.liveinformation"));

    // The form goes onto content(), so the fields' positions are relative to that widget;
    // showCategoryList depends on this.
    ui->setupUi(content());
    ui->labelTitle->setText(requiredFieldText(text("LiveInfo.base.Title")));
    ui->captionLayout->addWidget(createResolutionButtonsFrame());

    connect(ui->pushButtonOk, &QPushButton::clicked, this, &TVCLiveInfoTwitch::doOk);
    connect(ui->pushButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Queued because checkTitle may replace the text and open a modal alert, which should not
    // happen while the line edit is still inside its own change.
    connect(ui->lineEditTitle, &QLineEdit::textChanged, this, &TVCLiveInfoTwitch::checkTitle, Qt::QueuedConnection);
    connect(ui->lineEditCategory, &QLineEdit::textChanged, this, &TVCLiveInfoTwitch::doUpdateOkState);
    connect(ui->comboBoxServers, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TVCLiveInfoTwitch::doUpdateOkState);

    clearButton = new QPushButton(ui->lineEditCategory);
    clearButton->setObjectName(QStringLiteral("pushButtonClear"));
    clearButton->setCursor(Qt::ArrowCursor);
    clearButton->setFocusPolicy(Qt::NoFocus);
    searchButton = new QPushButton(ui->lineEditCategory);
    searchButton->setObjectName(QStringLiteral("pushButtonSearch"));
    searchButton->setFocusPolicy(Qt::NoFocus);
    // A layout set on the line edit itself places both buttons inside the field; the stretch
    // before them holds them at its right end.
    auto *row = new QHBoxLayout(ui->lineEditCategory);
    row->setSpacing(9);
    row->setContentsMargins(0, 0, 9, 0);
    row->addStretch();
    row->addWidget(clearButton);
    row->addWidget(searchButton);
    // Stays hidden until the field has both text and focus; onCategoryTextChanged and
    // onFocusChanged keep that rule.
    clearButton->hide();
    ui->lineEditCategory->installEventFilter(this);

    categoryList = new TVCLiveInfoTwitchListWidget(this);
    categoryList->setObjectName(QStringLiteral("categoryList"));
    // A separate top-level window can reach beyond the dialog's edges. The no-focus flag, together
    // with showing without activation, lets the user go on typing while it is open.
    categoryList->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    categoryList->setAttribute(Qt::WA_ShowWithoutActivating);
    categoryList->setFocusPolicy(Qt::NoFocus);
    categoryList->hide();
    // Suggestion rows copy the list's icon size when they are created, so it has to follow the
    // screen's scale.
    dpiHelper.notifyDpiChanged(categoryList, [this](double dpi) {
        categoryList->setIconSize(TVCDpiHelper::calculate(dpi, kIconSize));
    });
    categoryList->setIconSize(TVCDpiHelper::calculate(this, kIconSize));

    // Lets a click on an empty part of the form take the focus from the category field, which
    // closes the popup through onFocusChanged.
    content()->setFocusPolicy(Qt::StrongFocus);

    // The list is the context object, so the connection would end with it at the latest; the
    // handler also uses ui, which goes earlier, hence the stored handle.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, categoryList,
                                [this](QWidget *old, QWidget *now) { onFocusChanged(old, now); });
    // Queued, so the search starts after the line edit has finished its change. The slot gets the
    // text of that change, which may be older than the field's current text.
    connect(ui->lineEditCategory, &QLineEdit::textChanged, this, &TVCLiveInfoTwitch::onCategoryTextChanged,
            Qt::QueuedConnection);
    connect(clearButton, &QPushButton::clicked, this, [this]() { ui->lineEditCategory->setText(QString()); });
    connect(categoryList, &QListWidget::itemClicked, this, &TVCLiveInfoTwitch::onItemClicked);

    // Null when the platform object is of another class. The dialog then gets no answers, and the
    // methods that can still run test the pointer first.
    if (twitch) {
        twitch->liveInfoDialog = this;
        connect(twitch, &TVCPlatformTwitch::onGetChannel, this, &TVCLiveInfoTwitch::refreshChannel);
        connect(twitch, &TVCPlatformTwitch::onGetServer, this, &TVCLiveInfoTwitch::refreshServer);
        connect(twitch, &TVCPlatformTwitch::onGetCategory, this, &TVCLiveInfoTwitch::doGetCategory);
        connect(twitch, &TVCPlatformTwitch::onUpdateChannel, this, &TVCLiveInfoTwitch::doUpdateChannel);
        connect(twitch, &TVCPlatformTwitch::closeDialogByExpired, this, &QDialog::reject);
    }

    updateStepTitle(ui->pushButtonOk);
    doUpdateOkState();
    // While preparing a broadcast the OK button comes last: removing and re-adding it turns the
    // order OK, Cancel into Cancel, OK.
    if (liveStatus() == TVCPlatformApi::PrepareLive) {
        ui->buttonLayout->removeWidget(ui->pushButtonOk);
        ui->buttonLayout->addWidget(ui->pushButtonOk);
    }
    // Clicking or tabbing never moves the focus to the two buttons.
    ui->pushButtonOk->setFocusPolicy(Qt::NoFocus);
    ui->pushButtonCancel->setFocusPolicy(Qt::NoFocus);
}

// The focus handler reads ui, while its context object, the list, is a child that is destroyed
// only after this body. Disconnecting must therefore come before the delete.
TVCLiveInfoTwitch::~TVCLiveInfoTwitch()
{
    disconnect(m_focusConnection);
    delete ui;
    ui = nullptr;
}

// Each show loads the channel again. Loading is switched on before the request, so an answer that
// comes at once still finds it on and can end it.
void TVCLiveInfoTwitch::showEvent(QShowEvent *event)
{
    showLoading(content());
    if (twitch)
        twitch->requestChannel(true);
    TVCLiveInfoBase::showEvent(event);
}

// First answer of the load chain. On success the loading state stays on, because the server list
// is still to come and refreshServer ends it. On failure the dialog closes, except while a
// broadcast is being prepared, when it stays open for the user to decide.
void TVCLiveInfoTwitch::refreshChannel(TVCPlatformApiResult result)
{
    TVC_INFO(kModule, "TVCLiveInfoTwitch::refreshChanneltwitch live info refresh channel result = %d", int(result));
    if (result != TVCPlatformApiResult::Success) {
        hideLoading();
        if (liveStatus() != TVCPlatformApi::PrepareLive)
            reject();
        return;
    }
    ui->lineEditTitle->setText(QString::fromStdString(twitch->title));
    const QString category = QString::fromStdString(twitch->category);
    // A changed text also queues a search for this name, so the loaded category's id can become
    // known before the user types anything.
    ui->lineEditCategory->setText(category);
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // Both channel fields hold the category: its own entry and the second display line, so they
    // are written together here and in doOk.
    store->setValueOfChannel(twitch->getChannelUUID(), channel_data::g_catogry, category);
    store->setValueOfChannel(twitch->getChannelUUID(), channel_data::g_displayLine2, category);
    // Shows a long title from its beginning; setText leaves the cursor at the end.
    ui->lineEditTitle->setCursorPosition(0);
}

// Last answer of the load chain, so loading ends here whatever the result. A failure closes the
// dialog under the same condition as in refreshChannel.
void TVCLiveInfoTwitch::refreshServer(TVCPlatformApiResult result)
{
    TVC_INFO(kModule, "TVCLiveInfoTwitch::refreshServertwitch live info refresh servers status = %d", int(result));
    hideLoading();
    if (result != TVCPlatformApiResult::Success) {
        if (liveStatus() != TVCPlatformApi::PrepareLive)
            reject();
        return;
    }
    ui->comboBoxServers->clear();
    const std::vector<std::string> names = twitch->getServerNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const QString name = QString::fromStdString(names[i]);
        // Skipped servers leave gaps, so each item carries its position in the platform's list as
        // data. With names A, DEPRECATED B, C the box holds A with 0 and C with 2; a selected
        // index of 2 is then found at row 1.
        if (name.left(10) == QLatin1String("DEPRECATED"))
            continue;
        ui->comboBoxServers->addItem(name, int(i));
    }
    // The first entry is the fallback for when the platform's selected server is unset or was
    // skipped above; otherwise the lookup below replaces it.
    if (ui->comboBoxServers->count() > 0)
        ui->comboBoxServers->setCurrentIndex(0);
    const int selected = ui->comboBoxServers->findData(twitch->getSelectedServerIndex());
    if (selected >= 0)
        ui->comboBoxServers->setCurrentIndex(selected);
    // The server cannot be changed while the broadcast is living.
    ui->comboBoxServers->setEnabled(liveStatus() != TVCPlatformApi::Living);
    doUpdateOkState();
}

// Returns the item's stored data and not its row, since the two differ once a deprecated server
// has been skipped.
int TVCLiveInfoTwitch::chosenServerIndex() const
{
    const int current = ui->comboBoxServers->currentIndex();
    return current < 0 ? -1 : ui->comboBoxServers->itemData(current).toInt();
}

// OK needs a title with more than white space and a chosen server. The category is optional and
// plays no part.
void TVCLiveInfoTwitch::doUpdateOkState()
{
    ui->pushButtonOk->setEnabled(!ui->lineEditTitle->text().trimmed().isEmpty()
                                 && ui->comboBoxServers->currentIndex() >= 0);
}

// Cuts an overlong title and tells the user: 150 characters become the first 140. Ends by updating
// the OK button, because the cut itself sends no signal.
void TVCLiveInfoTwitch::checkTitle()
{
    const QString title = ui->lineEditTitle->text();
    if (title.size() > kTitleLimit) {
        {
            // Without the blocker, setText would emit textChanged and queue this check again. Its
            // scope ends before the alert, so edits made afterwards are noticed as usual.
            const QSignalBlocker blocker(ui->lineEditTitle);
            ui->lineEditTitle->setText(title.left(kTitleLimit));
        }
        QString message = text("LiveInfo.Title.Length.Check.arg");
        // The arguments are filled in only when the translated text has a second placeholder: the
        // limit goes into the first and the channel name into the second.
        if (message.contains(QLatin1String("%2")))
            message = message.arg(kTitleLimit).arg(
                twitch ? twitch->syncChannelInfo().value(channel_data::g_channelName).toString() : QString());
        TVCAlertView::warning(this, text("Alert.Title"), message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    }
    doUpdateOkState();
}

// Runs for typed text, a picked suggestion and the loaded category alike. Every non-empty text
// sends its own search; answers that come too late are sorted out by doGetCategory.
void TVCLiveInfoTwitch::onCategoryTextChanged(const QString &value)
{
    if (value.isEmpty()) {
        clearButton->hide();
        // An empty field must not bring back old suggestions: onFocusChanged reopens the popup
        // whenever the list still has rows.
        categoryList->clear();
        categoryList->hide();
        return;
    }
    if (ui->lineEditCategory->hasFocus() && clearButton->isHidden())
        clearButton->show();
    if (twitch)
        twitch->requestCategory(value);
}

void TVCLiveInfoTwitch::doGetCategory(QJsonObject root, QString request)
{
    categoryIds.clear();
    // An empty object means the search failed. A request text that differs from the field is a
    // late answer: with "che" typed, the answer for "ch" adds no rows.
    if (root.isEmpty() || request != ui->lineEditCategory->text())
        return;
    categoryList->clear();
    const QJsonArray data = root.value(QStringLiteral("data")).toArray();
    for (const QJsonValue &value : data) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QStringLiteral("name")).toString();
        // The name is the key, so if two entries share one, the later id is kept although both get
        // a row.
        categoryIds.insert(name, entry.value(QStringLiteral("id")).toString());
        addCategoryItem(name, entry.value(QStringLiteral("box_art_url")).toString());
    }
    // An answer that arrives after the user has left the field fills the list silently;
    // onFocusChanged shows it when the focus returns.
    if (ui->lineEditCategory->hasFocus())
        showCategoryList();
}

// Adds a row with the placeholder picture at once and replaces that picture when the download
// succeeds, so the list never waits for images.
void TVCLiveInfoTwitch::addCategoryItem(const QString &name, const QString &boxArtUrl)
{
    // Passing the list to the constructor appends the item. Its text repeats the row's label
    // because onItemClicked reads the name from the item, not from the widget.
    auto *item = new QListWidgetItem(name, categoryList);
    auto *row = new QWidget(categoryList);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(TVCDpiHelper::calculate(this, 10));
    auto *icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("categoryIconLabel"));
    icon->setFixedSize(categoryList->iconSize());
    icon->setScaledContents(true);
    icon->setAttribute(Qt::WA_Hover, false);
    icon->setPixmap(placeholderBoxArt());
    auto *label = new QLabel(name, row);
    label->setObjectName(QStringLiteral("categoryLabel"));
    layout->addWidget(icon);
    layout->addWidget(label);
    // Only the height matters here. At normal scale it is 56, which leaves 4 pixels around the
    // 52-pixel picture; showCategoryList uses the same row height and must change with it.
    item->setSizeHint(QSize(0, TVCDpiHelper::calculate(this, 56)));
    categoryList->setItemWidget(item, row);

    // Only web addresses: the answer of the search never names a local file to read.
    const QUrl url(boxArtUrl);
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return;
    // The icon is the receiver: its answer comes on its thread and only while it lives (a new
    // search replaces the list), checked there by its guard, so nothing here checks it again.
    const tvc::GuardedPtr<QLabel> guarded = tvc_object_guard(icon);
    tvc::http::Request request = tvc::http::requestFor(icon);
    request.url(url).method(tvc::http::Method::Get).jsonContentType();
    // Data that does not decode as an image changes nothing, so the placeholder stays.
    request.okResult([guarded](const tvc::http::Reply &reply) {
        QImage image;
        if (image.loadFromData(reply.data()))
            guarded->setPixmap(QPixmap::fromImage(image));
    });
    tvc::http::request(request);
}

// Places the popup directly under the field, with its width, and shows at most five rows; further
// ones are reached by scrolling. At normal scale two rows give a height of 56 * 2 + 3 = 115, and
// five or more give 283.
void TVCLiveInfoTwitch::showCategoryList()
{
    QLineEdit *field = ui->lineEditCategory;
    const int rows = std::min(categoryList->count(), 5);
    // The field is a child of content(), so its position has to be mapped from there to the
    // screen.
    categoryList->move(content()->mapToGlobal(QPoint(field->x(), field->y() + field->height())));
    categoryList->resize(field->width(), TVCDpiHelper::calculate(this, 56) * rows + TVCDpiHelper::calculate(this, 3));
    categoryList->show();
}

// Watches the focus of the whole application. Entering the field brings back the clear button and
// existing suggestions; moving to the list or a direct child of it changes nothing; going
// elsewhere, or out of the application, closes the popup.
void TVCLiveInfoTwitch::onFocusChanged(QWidget *, QWidget *now)
{
    QLineEdit *field = ui->lineEditCategory;
    if (now == field) {
        if (!field->text().isEmpty())
            clearButton->show();
        if (categoryList->count() > 0)
            showCategoryList();
        return;
    }
    if (now && (now == categoryList || now->parentWidget() == categoryList))
        return;
    // A window system that activates the list anyway: the typing stays in the dialog.
    if (!now && QApplication::activeWindow() == categoryList) {
        activateWindow();
        return;
    }
    clearButton->hide();
    categoryList->hide();
    if (field->hasFocus())
        field->clearFocus();
}

// Setting the text runs the same path as typing, so a picked name is searched again too.
void TVCLiveInfoTwitch::onItemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    ui->lineEditCategory->setText(item->text());
    categoryList->hide();
}

// Only swaps the search button's picture with the field's focus; clearing its own style sheet
// returns it to the inherited style. The event is always passed on to the base.
bool TVCLiveInfoTwitch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lineEditCategory) {
        if (event->type() == QEvent::FocusIn)
            searchButton->setStyleSheet(QStringLiteral("image: url(:/images/btn-search-on-normal.svg);"));
        else if (event->type() == QEvent::FocusOut)
            searchButton->setStyleSheet(QString());
    }
    return TVCLiveInfoBase::eventFilter(watched, event);
}

// Needs a platform object, which doOk checks before calling. The text comparison is exact, so an
// added space counts as a change; both server values are positions in the platform's list.
bool TVCLiveInfoTwitch::isModified() const
{
    return ui->lineEditTitle->text() != QString::fromStdString(twitch->title)
           || ui->lineEditCategory->text() != QString::fromStdString(twitch->category)
           || chosenServerIndex() != twitch->getSelectedServerIndex();
}

// Ignored while loading, so a second click cannot send the same update twice. Unchanged fields
// accept the dialog without any request; otherwise it stays open until doUpdateChannel gets the
// answer.
void TVCLiveInfoTwitch::doOk()
{
    TVC_INFO(kModule, "%s", "TVCLiveInfoTwitch::doOktwitch ok button click");
    if (!twitch || getIsLoading())
        return;
    if (!isModified()) {
        accept();
        return;
    }
    showLoading(content());
    // The field still showing the channel's category keeps it, offered or not; an emptied field
    // clears it; a typed name that no search offered cannot be saved, so the category stays.
    const QString typed = ui->lineEditCategory->text();
    const QString loaded = QString::fromStdString(twitch->category);
    QString category = loaded;
    if (typed.isEmpty() || categoryIds.contains(typed))
        category = typed;
    // The id is left empty when the loaded category is kept and the latest search did not offer
    // it. For example, with "Chess" loaded and an unoffered "Ches" typed, the name sent is
    // "Chess", with an id only if the map has one.
    const QString categoryId = category == loaded && !categoryIds.contains(loaded) ? QString()
                                                                                    : categoryIds.value(category).toString();
    twitch->updateChannelInfo(ui->lineEditTitle->text().toStdString(), category.toStdString(),
                              categoryId.toStdString(), chosenServerIndex());
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    QVariantMap record = store->getChannelInfo(twitch->getChannelUUID());
    // An empty record is left alone, so no entry consisting of just these two fields is written.
    if (!record.isEmpty()) {
        record.insert(channel_data::g_catogry, category);
        record.insert(channel_data::g_displayLine2, category);
        store->setChannelInfos(record, true, false);
    }
}

// A failed update keeps the dialog open with the user's entries, so OK can be pressed again.
void TVCLiveInfoTwitch::doUpdateChannel(TVCPlatformApiResult result)
{
    hideLoading();
    if (result == TVCPlatformApiResult::Success)
        accept();
}

// Blocks in the dialog's own event loop until it closes. A missing platform gives 0, the same as a
// rejected dialog, so callers need to test only for 1.
int showLiveInfoTwitch(const QString &uuid, const QVariantMap &record, QWidget *parent)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCPlatformBase *platform = api ? api->getPlatformById(uuid, record, false) : nullptr;
    if (!platform)
        return 0;
    TVCLiveInfoTwitch dialog(platform, parent, TVCDpiHelper());
    return dialog.exec();
}
