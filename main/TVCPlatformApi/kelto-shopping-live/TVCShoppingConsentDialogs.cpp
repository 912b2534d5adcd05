/*
 * Builds two modal yes-or-no dialogs in code and turns their buttons into dialog results. Each
 * constructor lays out named labels and buttons, then has Qt connect the buttons to the slots by
 * those names, and finally applies the style and a fixed size. The second dialog also has an area
 * for a web page, which is filled when the caller hands over an address before running it. Closing
 * either window goes through the same Alt+F4 test.
 */
#include "TVCShoppingConsentDialogs.h"

#include "TVCKeltoShoppingTermsDialogs.h"
#include "TVCLiveInfoBase.h"
#include "TVCThemeManager.h"
#include "frontkit-channels.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both dialogs look up their texts under this one translation context, so the keys of the second
// dialog belong there too.
QString text(const char *key)
{
    return QCoreApplication::translate("TVCShoppingHostChannel", key);
}

QLabel *richLabel(const char *name, const char *key, int lineHeight, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignCenter);
    label->setText(tvc_shopping_consent_text(text(key), lineHeight));
    return label;
}

// The object name is more than a style hook: the click slots are found through it. Auto-default is
// off so that Enter does not pick an answer by itself.
QPushButton *button(const char *name, QWidget *parent)
{
    auto *push = new QPushButton(parent);
    push->setObjectName(QLatin1String(name));
    push->setAutoDefault(false);
    return push;
}

} // namespace

QString tvc_shopping_consent_text(const QString &value, int lineHeight)
{
    QString body = value;
    // The two-character line end is replaced first; the other way round, each would leave a stray
    // carriage return in front of its break. So "a", CR, LF, "b" gets exactly one break.
    body.replace(QLatin1String("\r\n"), QLatin1String("<br/>")).replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    // The text is inserted last, so a percent sign followed by a digit in it is not taken for a
    // placeholder. It is not escaped either: markup in a translation takes effect in the label.
    return QStringLiteral("<p style=\"line-height:%1px\">%2<p>").arg(lineHeight).arg(body);
}

TVCShoppingHostChannel::TVCShoppingHostChannel(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    setObjectName(QStringLiteral("TVCShoppingHostChannel"));
    QWidget *form = content();
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(25, 30, 25, 30);
    column->setSpacing(0);
    column->addWidget(richLabel("titleLabel", "keltoshopping.liveinfo.host.channel.title", 20, form));
    column->addSpacing(9);
    column->addWidget(richLabel("contentLabel", "keltoshopping.liveinfo.host.channel.content", 18, form));
    column->addItem(new QSpacerItem(20, 59, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(0, 10, 0, 0);
    row->addStretch(1);
    QPushButton *agree = button("agreeButton", form);
    agree->setText(text("keltoshopping.liveinfo.rhythmicit.accept.title"));
    QPushButton *decline = button("declineButton", form);
    decline->setText(text("keltoshopping.liveinfo.rhythmicit.decline.title"));
    row->addWidget(agree);
    row->addWidget(decline);
    row->addStretch(1);
    column->addLayout(row);
    // This finds children by object name, matching agreeButton to on_agreeButton_clicked(), so it
    // has to run after the buttons exist and are named. Renaming a button or a slot alone breaks
    // the link without a compile error.
    QMetaObject::connectSlotsByName(this);
    dpiHelper.setCss(this, {TVCThemeManager::TVCShoppingHostChannel});
    setWindowTitle(text("Alert.Title"));
    dpiHelper.setFixedSize(this, QSize(410, 273));
    setResizeEnabled(false);
}

void TVCShoppingHostChannel::on_agreeButton_clicked()
{
    done(QDialog::Accepted);
}

void TVCShoppingHostChannel::on_declineButton_clicked()
{
    done(QDialog::Rejected);
}

void TVCShoppingHostChannel::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the dialog open, so this key press does not count as an answer.
    // Other ways of closing go on to the base class.
    if (tvc_alt_f4_held_down()) {
        event->ignore();
        return;
    }
    TVCDialogView::closeEvent(event);
}

TVCShoppingRhythmicity::TVCShoppingRhythmicity(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    setObjectName(QStringLiteral("TVCShoppingRhythmicity"));
    QWidget *form = content();
    const QString lang = tvc_get_current_language();
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 22, 24, 25);
    column->setSpacing(0);
    QLabel *title = richLabel("topTitleLabel", "keltoshopping.liveinfo.rhythmicit.title", 26, form);
    title->setFixedHeight(30);
    column->addWidget(title);
    column->addSpacing(7);
    QLabel *subtitle = richLabel("subTitleLabel", "keltoshopping.liveinfo.rhythmicit.subtitle", 18, form);
    column->addWidget(subtitle);
    column->addSpacing(20);
    cefBackView = new QWidget(form);
    cefBackView->setObjectName(QStringLiteral("cefBackView"));
    cefBackView->setAttribute(Qt::WA_StyledBackground, true);
    auto *page = new QVBoxLayout(cefBackView);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // The stretch gives the page area the height that the labels, the buttons and the spacing
    // leave over.
    column->addWidget(cefBackView, 1);
    column->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // Builds a button whose two lines are separate labels in a layout on top of it, since a push
    // button's own text cannot style its lines differently. The button itself has no text.
    const auto twoLines = [form, &lang](const char *name, const char *titleKey, const char *subtitleKey) {
        QPushButton *push = button(name, form);
        push->setFlat(true);
        push->setProperty("lang", lang);
        auto *lines = new QVBoxLayout(push);
        lines->setContentsMargins(8, 10, 8, 0);
        lines->setSpacing(3);
        auto *first = new QLabel(text(titleKey), push);
        first->setObjectName(QStringLiteral("buttonLine1"));
        first->setAlignment(Qt::AlignCenter);
        auto *second = new QLabel(text(subtitleKey), push);
        second->setObjectName(QStringLiteral("buttonLine2"));
        second->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        second->setWordWrap(true);
        // The labels cover the button's face; without this they would be the target of the mouse
        // instead of the button beneath them.
        for (QLabel *label : {first, second})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        lines->addWidget(first);
        lines->addWidget(second);
        lines->addStretch(1);
        return push;
    };
    row->addWidget(twoLines("agreeButton", "keltoshopping.liveinfo.rhythmicit.accept.title",
                            "keltoshopping.liveinfo.rhythmicit.accept.subtitle"));
    row->addWidget(twoLines("declineButton", "keltoshopping.liveinfo.rhythmicit.decline.title",
                            "keltoshopping.liveinfo.rhythmicit.decline.subtitle"));
    column->addLayout(row);
    // The language is set as a property before the style is applied, so style rules that select on
    // it match from the start. The two buttons got theirs when they were built.
    title->setProperty("lang", lang);
    subtitle->setProperty("lang", lang);
    QMetaObject::connectSlotsByName(this);
    dpiHelper.setCss(this, {TVCThemeManager::TVCShoppingRhythmicity});
    setWindowTitle(text("Alert.Title"));
    // The height depends on the exact language tag: 440 for "ko-KR", 500 for "id-ID" and 474 for
    // everything else, a bare "ko" included.
    const int height = lang == QLatin1String("ko-KR") ? 440 : lang == QLatin1String("id-ID") ? 500 : 474;
    dpiHelper.setFixedSize(this, QSize(410, height));
    setResizeEnabled(false);
}

void TVCShoppingRhythmicity::setURL(const QString &url)
{
    // A null page leaves the layout as it is. Otherwise the layout makes the page a child of the
    // area, which then owns it; a second call would add another page below the first, so call this
    // once for each dialog.
    if (QWidget *page = tvc_keltoshopping_page(url, QStringLiteral("html, body { background-color: #111111; }"), QString()))
        cefBackView->layout()->addWidget(page);
}

void TVCShoppingRhythmicity::on_agreeButton_clicked()
{
    done(QDialog::Accepted);
}

void TVCShoppingRhythmicity::on_declineButton_clicked()
{
    done(QDialog::Rejected);
}

void TVCShoppingRhythmicity::closeEvent(QCloseEvent *event)
{
    // The same rule as in the host channel dialog: the event is dropped and the question stays
    // open.
    if (tvc_alt_f4_held_down()) {
        event->ignore();
        return;
    }
    TVCDialogView::closeEvent(event);
}
