/*
 * Shows a message box with standard buttons, an optional check box and an optional automatic
 * close, and returns the button that ended it. The static functions funnel into a few open()
 * overloads, which build the view on the stack, arm the timer and block in exec(). A click and the
 * timer both end the dialog through done() with a standard button value, which exec() hands back.
 * Sizes depend on the monitor, so callbacks registered with the DPI helper compute the common
 * button width, the elided texts and the view height.
 */
#include "TVCAlertView.h"

#include "TVCDialogButtonBox.h"
#include "TVCThemeManager.h"

#include "live-objects.h"
#include "tracelog.h"
#include "link-opener.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char *kModule = "alert-view";
constexpr const char *kSourceUnit = "alert-view";

// One rule for every standard button of the box; %1 is the common width.
QString buttonWidthSheetTemplate()
{
    // These names must equal the values of the buttons' useFor property, since the selectors below
    // match on it. The selectors also rely on the object names "widget" and "buttonBox" given in
    // setupUi().
    static const char *const names[] = {"Ok",     "Save",  "SaveAll", "Open",     "Yes",
                                        "YesToAll", "No",  "NoToAll", "Abort",    "Retry",
                                        "Ignore", "Close", "Cancel",  "Discard",  "Help",
                                        "Apply",  "Reset", "RestoreDefaults"};
    QStringList selectors;
    for (const char *name : names)
        selectors << QStringLiteral("TVCAlertView #widget > #buttonBox QPushButton[useFor=\"%1\"]")
                         .arg(QLatin1String(name));
    // The %1 of each selector is already filled with a button name here; the two left in this part
    // both take the width later, so arg(140) yields min-width and max-width of 140px.
    return selectors.join(QLatin1Char(','))
           + QStringLiteral(" {\tmin-width: %1px;\tmax-width: %1px;\tmargin: 0;\tpadding: 0;}");
}

// The images of the icon kinds; this library has none, so no alert shows an icon.
QString iconImagePath(TVCAlertView::Icon icon)
{
    Q_UNUSED(icon)
    return QString();
}

} // namespace

// The alert's widgets on the dialog view's content; object names are style sheet selectors.
struct TVCAlertView::Form {
    // Plain pointers without ownership: the Qt parent and layout tree frees the widgets, layouts
    // and spacers, and deleting the Form releases just this struct.
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *icon = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    QLabel *message = nullptr;
    QLabel *nameLabel = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    TVCDialogButtonBox *buttonBox = nullptr;
    QSpacerItem *horizontalSpacer_2 = nullptr;

    void setupUi(QWidget *form)
    {
        // A name that the widget already has is kept, so style sheet rules written for it go on
        // matching.
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("TVCAlertView"));
        form->resize(444, 145);

        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSizeConstraint(QLayout::SetNoConstraint);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setSpacing(0);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSizeConstraint(QLayout::SetNoConstraint);
        horizontalLayout_2->setContentsMargins(25, 30, 25, 30);

        icon = new QLabel(form);
        icon->setObjectName(QStringLiteral("icon"));
        icon->setMinimumSize(QSize(32, 32));
        icon->setMaximumSize(QSize(32, 32));
        icon->setText(QString());
        horizontalLayout_2->addWidget(icon, 0, Qt::AlignVCenter);

        contentLayout = new QVBoxLayout();
        contentLayout->setSpacing(0);
        contentLayout->setObjectName(QStringLiteral("contentLayout"));
        contentLayout->setSizeConstraint(QLayout::SetNoConstraint);

        message = new QLabel(form);
        message->setObjectName(QStringLiteral("message"));
        message->setStyleSheet(QString());
        message->setAlignment(Qt::AlignCenter);
        // Word wrap makes the label's height depend on its width, which is why fitHeightToTexts()
        // has to ask the layout again for the final width.
        message->setWordWrap(true);
        tvc_open_label_links(message, "TVCAlertView");
        contentLayout->addWidget(message);

        nameLabel = new QLabel(form);
        nameLabel->setObjectName(QStringLiteral("nameLabel"));
        // Equal minimum and maximum widths fix the label at 360 while its height stays free. The
        // width matters for eliding, because GetNameElideString() measures against it.
        nameLabel->setMinimumSize(QSize(360, 0));
        nameLabel->setMaximumSize(QSize(360, 16777215));
        nameLabel->setAlignment(Qt::AlignCenter);
        tvc_open_label_links(nameLabel, "TVCAlertView");
        contentLayout->addWidget(nameLabel);

        horizontalLayout_2->addLayout(contentLayout);
        verticalLayout->addLayout(horizontalLayout_2);

        widget = new QWidget(form);
        widget->setObjectName(QStringLiteral("widget"));
        widget->setEnabled(true);
        horizontalLayout = new QHBoxLayout(widget);
        horizontalLayout->setSpacing(0);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSizeConstraint(QLayout::SetNoConstraint);
        horizontalLayout->setContentsMargins(19, 0, 19, 29);
        // This spacer and its twin behind the button box expand equally, which keeps the buttons
        // centred.
        horizontalSpacer = new QSpacerItem(205, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);

        buttonBox = new TVCDialogButtonBox(widget);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        QSizePolicy boxPolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // setSizePolicy() replaces the whole policy, so the box's height-for-width flag is carried
        // over by hand.
        boxPolicy.setHeightForWidth(buttonBox->sizePolicy().hasHeightForWidth());
        buttonBox->setSizePolicy(boxPolicy);
        // Just a starting set; the constructor replaces it with the caller's buttons.
        buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
        horizontalLayout->addWidget(buttonBox);

        horizontalSpacer_2 = new QSpacerItem(205, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer_2);
        verticalLayout->addWidget(widget);

        form->setWindowTitle(QCoreApplication::translate("TVCAlertView", "Dialog"));
    }
};

namespace {

// The view's height for its texts at its fixed width.
void fitHeightToTexts(QWidget *view)
{
    // Gives a first size, which the step below may only enlarge.
    view->adjustSize();
    // adjustSize measures a wrapped message at the layout's natural width, not at the view's
    // fixed one, which can leave the last lines of the message cut off.
    if (view->layout() && view->layout()->hasHeightForWidth()) {
        // The total height includes the layout's margins. If adjustSize() left the view 160 high
        // and the wrapped message needs 190 at the current width, the view grows to 190; a smaller
        // result changes nothing.
        const int height = view->layout()->totalHeightForWidth(view->width());
        if (height > view->height())
            view->resize(view->width(), height);
    }
    view->updateGeometry();
}

} // namespace

// Does the common setup for the other two constructors. Widgets exist only after setupUi(), so
// everything that touches ui comes after it, and the button steps follow setStandardButtons(),
// which creates the buttons they look up.
TVCAlertView::TVCAlertView(QWidget *parent, Icon icon, const QString &title, const QString &message,
                           const QString &checkText, Buttons buttons, Button defaultButton,
                           const QSize &size, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), ui(new Form), alertSize(size)
{
    dpiHelper.setCss(this, QList<TVCThemeManager::CssIndex>{TVCThemeManager::TVCAlertView});
    dpiHelper.setFixedWidth(this, 411);
    // The width depends on the button texts as well as on the DPI, and the texts may still change
    // after this constructor, so a callback computes it instead of a value fixed here.
    dpiHelper.setDynamicStyleSheet(this, [this](double dpi, bool) { return buttonWidthStyleSheet(dpi); });
    // The height is fitted on the first show only, while activation is requested on each
    // notification.
    dpiHelper.notifyDpiChanged(this, [this](double, double, bool firstShow) {
        if (firstShow)
            fitHeightToTexts(this);
        activateWindow();
    });

    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setEscapeCloseEnabled(true);
    setResizeEnabled(false);

    ui->setupUi(content());

    setWindowTitle(title);
    // Without a title the line under the caption goes too, as it would have nothing to separate.
    if (!title.isEmpty()) {
        setHasCaption(true);
    } else {
        setHasCaption(false);
        setHasHLine(false);
    }
    setHasCloseButton(false);

    setIcon(icon);
    // Hidden unless the constructor that takes a name fills and shows it.
    ui->nameLabel->hide();
    ui->message->setText(message);

    ui->buttonBox->setStandardButtons(buttons);
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &TVCAlertView::onButtonClicked);
    // The cast yields null when the box uses another kind of layout, and the spacing is then left
    // as it is.
    if (auto *boxLayout = qobject_cast<QBoxLayout *>(ui->buttonBox->layout()))
        boxLayout->setSpacing(10);

    // Without a text no check box is made, and isChecked() then answers false.
    if (!checkText.isEmpty()) {
        checkBox = new QCheckBox(checkText, this);
        ui->contentLayout->addSpacing(15);
        ui->contentLayout->addWidget(checkBox);
    }

    // Each standard button is a single bit, so trying all 32 bits reaches every button the box can
    // hold; Ok, for example, is 0x400, bit 10. The shift is unsigned because bit 31 does not fit a
    // signed int.
    for (int bit = 0; bit < 32; ++bit) {
        const auto which = static_cast<Button>(static_cast<int>(1u << bit));
        if (QPushButton *button = ui->buttonBox->button(which)) {
            // An auto-default button becomes the default one when it gets the focus, so Enter
            // would follow the focus instead of staying with the button chosen below.
            button->setAutoDefault(false);
            button->setDefault(false);
        }
    }
    // The lookup gives null when the caller names a button that is not in the box; no default is
    // set here in that case.
    if (QPushButton *button = ui->buttonBox->button(defaultButton))
        button->setDefault(true);

    // The macro only marks the texts for the translation tools. The table is static and keeps the
    // source texts, and the translation is looked up anew for each alert, so a language change
    // between two alerts takes effect.
    static const struct {
        Button button;
        const char *text;
    } texts[] = {
        {QDialogButtonBox::Ok, QT_TRANSLATE_NOOP("TVCAlertView", "OK")},
        {QDialogButtonBox::Open, QT_TRANSLATE_NOOP("TVCAlertView", "Open")},
        {QDialogButtonBox::Save, QT_TRANSLATE_NOOP("TVCAlertView", "Save")},
        {QDialogButtonBox::Cancel, QT_TRANSLATE_NOOP("TVCAlertView", "Cancel")},
        {QDialogButtonBox::Close, QT_TRANSLATE_NOOP("TVCAlertView", "Close")},
        {QDialogButtonBox::Discard, QT_TRANSLATE_NOOP("TVCAlertView", "Discard")},
        {QDialogButtonBox::Apply, QT_TRANSLATE_NOOP("TVCAlertView", "Apply")},
        {QDialogButtonBox::Reset, QT_TRANSLATE_NOOP("TVCAlertView", "Reset")},
        {QDialogButtonBox::Yes, QT_TRANSLATE_NOOP("TVCAlertView", "Yes")},
        {QDialogButtonBox::No, QT_TRANSLATE_NOOP("TVCAlertView", "No")},
        {QDialogButtonBox::Abort, QT_TRANSLATE_NOOP("TVCAlertView", "Abort")},
        {QDialogButtonBox::Retry, QT_TRANSLATE_NOOP("TVCAlertView", "Retry")},
        {QDialogButtonBox::Ignore, QT_TRANSLATE_NOOP("TVCAlertView", "Ignore")},
        {QDialogButtonBox::RestoreDefaults, QT_TRANSLATE_NOOP("TVCAlertView", "Defaults")},
    };
    // Buttons missing from the table, such as SaveAll, YesToAll, NoToAll and Help, keep the text
    // the button box gave them.
    for (const auto &entry : texts) {
        if (QPushButton *button = ui->buttonBox->button(entry.button))
            button->setText(QCoreApplication::translate("TVCAlertView", entry.text));
    }
}

// Takes the set of buttons from the map's keys and their captions from its values.
TVCAlertView::TVCAlertView(QWidget *parent, Icon icon, const QString &title, const QString &message,
                           const QString &checkText, const ButtonTexts &buttons,
                           Button defaultButton, const QSize &size, TVCDpiHelper dpiHelper)
    : TVCAlertView(parent, icon, title, message, checkText, buttonsOf(buttons), defaultButton, size,
                   dpiHelper)
{
    // Has to follow the delegated constructor, which creates the buttons and gives them the
    // standard texts that are replaced here.
    setButtonTexts(buttons);
}

// Builds a question about a named item, with the message on one line and the name below it. Only
// the first character of the message goes to the common constructor; the full text is set by the
// callback, once the label width for the monitor is known.
TVCAlertView::TVCAlertView(Icon icon, const QString &title, const QString &message,
                           const QString &name, QWidget *parent, Buttons buttons,
                           Button defaultButton, const QSize &size, TVCDpiHelper dpiHelper)
    : TVCAlertView(parent, icon, title, message.left(1), QString(), buttons, defaultButton, size,
                   dpiHelper)
{
    // The texts are elided for the label widths of the monitor's DPI, so they come with the show.
    dpiHelper.notifyDpiChanged(this, [this, message, name](double dpi) {
        // The width comes before the text because GetNameElideString() reads the label's current
        // width. At 360 pixels the text gets 350.
        ui->message->setFixedWidth(TVCDpiHelper::calculate(dpi, 360));
        ui->message->setText(GetNameElideString(message, ui->message));
        // The question mark is added after eliding, so it stays visible even when the end of a
        // long name is cut off.
        ui->nameLabel->setText(GetNameElideString(name, ui->nameLabel) + QLatin1Char('?'));
        ui->nameLabel->setAlignment(Qt::AlignCenter);
        ui->nameLabel->show();
        // The first show measured the view before these texts: measured again, the message and
        // the name each get their own line instead of overlapping.
        fitHeightToTexts(this);
    });
}

// The object is marked as dying before anything is released, because a close request queued by
// delayAutoClick() checks its guard on this view before calling done().
TVCAlertView::~TVCAlertView()
{
    tvc_object_mark_dying(this);
    delete ui;
    // The timer has no parent, so nothing else would delete it.
    stopDelayAutoClick();
}

TVCAlertView::Icon TVCAlertView::getIcon() const
{
    return icon;
}

void TVCAlertView::setIcon(Icon kind)
{
    // Stored before the image lookup, so getIcon() returns the requested kind even when no image
    // is shown.
    icon = kind;
    const QString path = iconImagePath(kind);
    // A hidden label takes no room in the layout, so the texts use the full width.
    if (path.isEmpty()) {
        ui->icon->hide();
        return;
    }
    const QPixmap pixmap(path);
    ui->icon->setPixmap(pixmap);
    // Replaces the 32 by 32 limits from setupUi() with the size of the image.
    ui->icon->setFixedSize(pixmap.size());
    ui->icon->show();
}

Qt::TextFormat TVCAlertView::getTextFormat() const
{
    return ui->message->textFormat();
}

void TVCAlertView::setTextFormat(Qt::TextFormat format)
{
    // Affects the message only; the name label keeps its own format.
    ui->message->setTextFormat(format);
}

bool TVCAlertView::isChecked() const
{
    return checkBox && checkBox->isChecked();
}

// Arms the timer that ends the alert as if the given button had been clicked. Each call cancels
// the previous timer, so at most one is pending, and calling it without a timeout only cancels.
void TVCAlertView::delayAutoClick(const Timeout &timeout, QDialogButtonBox::StandardButton button)
{
    stopDelayAutoClick();
    if (!timeout)
        return;
    const int value = *timeout;
    autoClickTimer = new QTimer();
    autoClickTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the alert stays for the whole time it was given.
    autoClickTimer->setTimerType(Qt::PreciseTimer);
    // Closing takes two steps: the timer only hands a request to the application object, and that
    // request calls done(). Using this view as the connection's context also drops the connection
    // when the view is destroyed.
    connect(autoClickTimer, &QTimer::timeout, this, [this, value, button]() {
        QCoreApplication *app = QCoreApplication::instance();
        const tvc::ObjectGuard appGuard = tvc_object_guard(app);
        const tvc::GuardedPtr<TVCAlertView> self = tvc_object_guard(this);
        if (!tvc_object_is_valid(appGuard) || !tvc_object_is_valid(self))
            return;
        // The request captures the guards and not the bare view pointer. The user may click a
        // button before it runs, and the view, which lives on the stack of the static functions,
        // would then be gone; so both guards are tested again inside.
        tvc_async_invoke(app, [appGuard, self, value, button]() {
            if (!tvc_object_is_valid(appGuard) || !tvc_object_is_valid(self))
                return;
            tvc_info(false, kModule, kSourceUnit, __LINE__, 1,
                     "auto close alert view after %d seconds", value);
            // Ends the dialog with the same kind of value as onButtonClicked(), so callers of
            // exec() cannot tell a timeout from a click on that button.
            self->done(button);
        });
    });
    // QTimer counts in milliseconds, and the count starts here, before the caller enters exec().
    autoClickTimer->start(value);
}

void TVCAlertView::stopDelayAutoClick()
{
    // Makes the call harmless when no timer was armed, as happens in the destructor of an alert
    // without a timeout.
    if (!autoClickTimer)
        return;
    autoClickTimer->stop();
    delete autoClickTimer;
    // Cleared so that a later call, at the latest the one from the destructor, does not delete the
    // timer a second time.
    autoClickTimer = nullptr;
}

void TVCAlertView::showEvent(QShowEvent *event)
{
    // The name label is empty in alerts without a name, so the second part then adds nothing. The
    // converted byte arrays are temporaries that live until the end of this statement, long enough
    // for the call to format them.
    tvc_info(false, kModule, kSourceUnit, __LINE__, 2, "UI: [ALERT] %s%s",
             ui->message->text().toUtf8().constData(), ui->nameLabel->text().toUtf8().constData());
    TVCDialogView::showEvent(event);
}

void TVCAlertView::onButtonClicked(QAbstractButton *button)
{
    // The standard button's value becomes the dialog's result code, which the static functions
    // cast back after exec(). A button without a standard role would give NoButton.
    done(ui->buttonBox->standardButton(button));
}

// Shortens a text to one line for the widget's present font and width; the caller must therefore
// set the width first. Without a widget there is nothing to measure, and the text comes back
// unchanged.
QString TVCAlertView::GetNameElideString(QString name, const QWidget *widget) const
{
    if (!widget)
        return name;
    const QFontMetrics metrics(widget->font());
    // Ten pixels are held back: a label 360 wide leaves 350, so a text of exactly 350 stays whole
    // and one of 351 ends in an ellipsis.
    const int room = widget->width() - 10;
    if (metrics.horizontalAdvance(name) > room)
        return metrics.elidedText(name, Qt::ElideRight, room);
    return name;
}

// Finds one width for all standard buttons and returns the style sheet that applies it. The widest
// text decides, within limits that depend on the number of buttons.
QString TVCAlertView::buttonWidthStyleSheet(double dpi)
{
    // Built once and shared by all alerts, since only the width differs between them.
    static const QString sheet = buttonWidthSheetTemplate();
    QList<QAbstractButton *> standard;
    for (QAbstractButton *button : ui->buttonBox->buttons()) {
        // Buttons without a standard role are left out: they neither count towards the limits nor
        // influence the width.
        if (ui->buttonBox->standardButton(button) != QDialogButtonBox::NoButton)
            standard << button;
    }
    for (QAbstractButton *button : standard) {
        // Limits left from an earlier run would clamp the resize, and width() below would then
        // report the old width instead of that of the text. Such a large maximum leaves the button
        // free to take its text's size.
        button->setMinimumWidth(0);
        button->setMaximumWidth(16777215);
        button->resize(QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text()));
    }

    // One or two buttons may vary between 140 and 180 before scaling. For other counts both limits
    // are 117, so the texts have no influence and each button gets that width.
    const bool fewButtons = standard.size() == 1 || standard.size() == 2;
    const int lower = TVCDpiHelper::calculate(dpi, fewButtons ? 140 : 117);
    const int upper = TVCDpiHelper::calculate(dpi, fewButtons ? 180 : 117);
    int width = lower;
    // With two buttons and unscaled limits, texts 100 and 160 wide give 140 first and then 160, so
    // both buttons become 160 wide. A text of 250 is capped at 180.
    for (QAbstractButton *button : standard)
        width = std::max(width, std::min(button->width(), upper));
    return sheet.arg(width);
}

void TVCAlertView::setButtonTexts(const ButtonTexts &texts)
{
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // Entries for buttons that the box does not hold are skipped.
        if (QPushButton *button = ui->buttonBox->button(it.key()))
            button->setText(it.value());
    }
}

// Combines the keys into one flag set: a map with texts for Yes and No gives Yes | No. It is
// static in effect, using no member, so the delegating constructor can call it before the view
// exists.
TVCAlertView::Buttons TVCAlertView::buttonsOf(const ButtonTexts &texts)
{
    Buttons buttons;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        buttons |= it.key();
    return buttons;
}

namespace {

// Runs one alert with either form of buttons and returns how it ended.
template <typename ButtonsArg>
TVCAlertView::Result runAlert(QWidget *parent, TVCAlertView::Icon icon, const QString &title,
                              const QString &message, const QString &checkText,
                              const ButtonsArg &buttons, TVCAlertView::Button defaultButton,
                              const QSize &size, const TVCAlertView::Timeout &timeout)
{
    // The type of the buttons argument selects the constructor: a flag set keeps the standard
    // texts, a map brings its own.
    TVCAlertView view(parent, icon, title, message, checkText, buttons, defaultButton, size,
                      TVCDpiHelper());
    // Has to be armed before exec(), which blocks until the alert ends. On a timeout the result is
    // the default button.
    view.delayAutoClick(timeout, defaultButton);
    TVCAlertView::Result result;
    // exec() returns the number given to done(), which is a standard button value for both clicks
    // and timeouts.
    result.button = static_cast<TVCAlertView::Button>(view.exec());
    // Read while the view still exists, as the check box goes away with it on return.
    result.isChecked = view.isChecked();
    return result;
}

} // namespace

// Static entries: each runs one alert on the stack and returns how it ended.

TVCAlertView::Result TVCAlertView::open(QWidget *parent, Icon icon, const QString &title,
                                        const QString &message, const QString &checkText,
                                        const Buttons &buttons, Button defaultButton,
                                        const QSize &size, const Timeout &timeout)
{
    return runAlert(parent, icon, title, message, checkText, buttons, defaultButton, size, timeout);
}

TVCAlertView::Result TVCAlertView::open(QWidget *parent, Icon icon, const QString &title,
                                        const QString &message, const QString &checkText,
                                        const ButtonTexts &buttons, Button defaultButton,
                                        const QSize &size, const Timeout &timeout)
{
    return runAlert(parent, icon, title, message, checkText, buttons, defaultButton, size, timeout);
}

TVCAlertView::Button TVCAlertView::open(QWidget *parent, Icon icon, const QString &title,
                                        const QString &message, const Buttons &buttons,
                                        Button defaultButton, const QSize &size,
                                        const Timeout &timeout)
{
    // The empty check text means no check box is created, so the button alone is the whole result.
    return open(parent, icon, title, message, QString(), buttons, defaultButton, size, timeout)
        .button;
}

TVCAlertView::Button TVCAlertView::open(QWidget *parent, Icon icon, const QString &title,
                                        const QString &message, const ButtonTexts &buttons,
                                        Button defaultButton, const QSize &size,
                                        const Timeout &timeout)
{
    return open(parent, icon, title, message, QString(), buttons, defaultButton, size, timeout)
        .button;
}

TVCAlertView::Button TVCAlertView::open(QWidget *parent, const QString &title,
                                        const QString &message, const Buttons &buttons,
                                        Button defaultButton, const QSize &size,
                                        const Timeout &timeout)
{
    return open(parent, Information, title, message, buttons, defaultButton, size, timeout);
}

TVCAlertView::Button TVCAlertView::open(QWidget *parent, const QString &title,
                                        const QString &message, const ButtonTexts &buttons,
                                        Button defaultButton, const QSize &size,
                                        const Timeout &timeout)
{
    return open(parent, Information, title, message, buttons, defaultButton, size, timeout);
}

TVCAlertView::Button TVCAlertView::open(QWidget *parent, const QString &message,
                                        const Buttons &buttons, Button defaultButton,
                                        const QSize &size, const Timeout &timeout)
{
    // The empty title makes the alert appear without a caption and without the line below it.
    return open(parent, Information, QString(), message, buttons, defaultButton, size, timeout);
}

TVCAlertView::Button TVCAlertView::open(QWidget *parent, const QString &message,
                                        const ButtonTexts &buttons, Button defaultButton,
                                        const QSize &size, const Timeout &timeout)
{
    return open(parent, Information, QString(), message, buttons, defaultButton, size, timeout);
}

TVCAlertView::Button TVCAlertView::open(Icon icon, const QString &title, const QString &message,
                                        const QString &name, QWidget *parent, Buttons buttons,
                                        Button defaultButton, const QSize &size,
                                        const Timeout &timeout)
{
    // Does the same steps as runAlert(), which cannot be used here because this constructor takes
    // a name and a different argument order.
    TVCAlertView view(icon, title, message, name, parent, buttons, defaultButton, size,
                      TVCDpiHelper());
    view.delayAutoClick(timeout, defaultButton);
    return static_cast<Button>(view.exec());
}

// Defines four overloads for one kind of alert: with or without a check text, each for a flag set
// and for a map of button texts. Those with a check text return the button together with the check
// state, the others the button alone. All pass an empty size on to open().
#define TVC_ALERT_KIND(function, kind)                                                             \
    TVCAlertView::Result TVCAlertView::function(QWidget *parent, const QString &title,             \
                                                const QString &message, const QString &checkText,  \
                                                Buttons buttons, Button defaultButton,             \
                                                const Timeout &timeout)                            \
    {                                                                                              \
        return open(parent, kind, title, message, checkText, buttons, defaultButton, QSize(),     \
                    timeout);                                                                      \
    }                                                                                              \
    TVCAlertView::Result TVCAlertView::function(QWidget *parent, const QString &title,             \
                                                const QString &message, const QString &checkText,  \
                                                const ButtonTexts &buttons, Button defaultButton,  \
                                                const Timeout &timeout)                            \
    {                                                                                              \
        return open(parent, kind, title, message, checkText, buttons, defaultButton, QSize(),     \
                    timeout);                                                                      \
    }                                                                                              \
    TVCAlertView::Button TVCAlertView::function(QWidget *parent, const QString &title,             \
                                                const QString &message, Buttons buttons,           \
                                                Button defaultButton, const Timeout &timeout)      \
    {                                                                                              \
        return open(parent, kind, title, message, buttons, defaultButton, QSize(), timeout);      \
    }                                                                                              \
    TVCAlertView::Button TVCAlertView::function(QWidget *parent, const QString &title,             \
                                                const QString &message, const ButtonTexts &buttons, \
                                                Button defaultButton, const Timeout &timeout)      \
    {                                                                                              \
        return open(parent, kind, title, message, buttons, defaultButton, QSize(), timeout);      \
    }

// Each use must name a function that the class declares with all four signatures, or the
// definitions do not compile.
TVC_ALERT_KIND(information, Information)
TVC_ALERT_KIND(question, Question)
TVC_ALERT_KIND(warning, Warning)
TVC_ALERT_KIND(critical, Critical)

#undef TVC_ALERT_KIND

TVCAlertView::Button TVCAlertView::question(const QString &title, const QString &message,
                                            const QString &name, QWidget *parent, Buttons buttons,
                                            Button defaultButton, const Timeout &timeout)
{
    // Leads to the constructor that elides the message and the name and puts the question mark
    // after the name, so the name should be passed without one.
    return open(Question, title, message, name, parent, buttons, defaultButton, QSize(), timeout);
}
