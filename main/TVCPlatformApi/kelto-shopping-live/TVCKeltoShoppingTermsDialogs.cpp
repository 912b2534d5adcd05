/*
 * Builds two dialogs around embedded web pages: one that asks for agreement to terms and a policy,
 * and a notice that is only confirmed. Each constructor lays out empty page areas, and setURLs()
 * or setURL() later fills them with browser widgets through addPage(). In the agreement dialog the
 * three check boxes are kept in step by two handlers that block each other's signals, and the
 * confirm button follows the box for all. Buttons reach their slots through their object names.
 */
#include "TVCKeltoShoppingTermsDialogs.h"

#include "TVCThemeManager.h"
#include "libwebview.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Both dialogs look up their texts in this one translation context, the notice too.
QString text(const char *key)
{
    return QCoreApplication::translate("TVCKeltoShoppingUseTerm", key);
}

// A title is one line of fixed height; other texts wrap and take the height they need.
QLabel *label(const char *name, const QString &value, QWidget *parent, bool title)
{
    auto *label = new QLabel(value, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(!title);
    if (title)
        label->setFixedHeight(30);
    return label;
}

QFrame *line(const char *name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFixedHeight(1);
    return frame;
}

QWidget *pageArea(const char *name, QWidget *parent)
{
    auto *area = new QWidget(parent);
    area->setObjectName(QLatin1String(name));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Makes a plain QWidget paint the background its style sheet gives it.
    area->setAttribute(Qt::WA_StyledBackground, true);
    return area;
}

QPushButton *button(const char *name, const QString &value, QWidget *parent)
{
    auto *button = new QPushButton(value, parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(175, 40);
    button->setFlat(true);
    // Keeps Enter from pressing the button just because it sits in a dialog.
    button->setAutoDefault(false);
    return button;
}

// Adds a page and removes none, so a second call for the same area would put another page below
// the first. If no browser widget could be made, the area stays empty.
void addPage(QWidget *area, const QString &url, const QString &css, const QString &script)
{
    if (QWidget *page = tvc_keltoshopping_page(url, css, script))
        area->layout()->addWidget(page);
}

} // namespace

QWidget *tvc_keltoshopping_page(const QString &url, const QString &css, const QString &script)
{
    tvc::browser::Params params;
    // 17, 17, 17 is #111111, the same colour the notice gives its page through CSS; change the two
    // together.
    params.url(url).initBkgColor(QColor(17, 17, 17, 255)).showAtLoadEnded(true);
    if (!css.isEmpty())
        params.css(css);
    if (!script.isEmpty())
        params.script(script);
    return tvc::browser::newBrowserWidget(params, [](int) {});
}

TVCKeltoShoppingUseTerm::TVCKeltoShoppingUseTerm(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper)
{
    setObjectName(QStringLiteral("TVCKeltoShoppingUseTerm"));
    setWindowTitle(text("keltoshopping.use.term.title"));
    QWidget *form = content();
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(30, 20, 30, 20);
    column->setSpacing(10);
    column->addWidget(label("topTitleLabel", text("keltoshopping.use.term.title"), form, true));
    column->addWidget(label("topSubTitleLabel", text("keltoshopping.use.term.sub.title"), form, false));
    m_all = new QCheckBox(text("keltoshopping.use.term.checkbox.all.agree"), form);
    m_all->setObjectName(QStringLiteral("allSelectedCheckBox"));
    column->addWidget(m_all);
    column->addWidget(line("topLine", form));
    m_terms = new QCheckBox(text("keltoshopping.use.term.checkbox.term.of.use"), form);
    m_terms->setObjectName(QStringLiteral("termOfUserCheckBox"));
    column->addWidget(m_terms);
    m_termsView = pageArea("cefBackView", form);
    // The two page areas have the same stretch, so they share the height left by the fixed parts.
    column->addWidget(m_termsView, 1);
    m_policy = new QCheckBox(text("keltoshopping.use.term.checkbox.operation.policy"), form);
    m_policy->setObjectName(QStringLiteral("operationPolicyCheckBox"));
    column->addWidget(m_policy);
    m_policyView = pageArea("cefPolicyView", form);
    column->addWidget(m_policyView, 1);
    column->addWidget(line("lineView", form));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(button("closeButton", text("Cancel"), form));
    m_confirm = button("confirmButton", text("keltoshopping.use.term.agree.title"), form);
    buttons->addWidget(m_confirm);
    buttons->addStretch(1);
    column->addLayout(buttons);
    dpiHelper.setCss(this, {TVCThemeManager::TVCKeltoShoppingUseTerm});
    dpiHelper.setFixedSize(this, QSize(720, 598));
    setResizeEnabled(false);
    // Connects on_closeButton_clicked() and on_confirmButton_clicked() by the object names of the
    // buttons. It must run after the buttons exist, and renaming a button or a slot alone would
    // leave the click without effect.
    QMetaObject::connectSlotsByName(this);
    connect(m_all, &QCheckBox::stateChanged, this, &TVCKeltoShoppingUseTerm::allAgreeButtonStateChanged);
    connect(m_terms, &QCheckBox::stateChanged, this, &TVCKeltoShoppingUseTerm::checkBoxButtonStateChanged);
    connect(m_policy, &QCheckBox::stateChanged, this, &TVCKeltoShoppingUseTerm::checkBoxButtonStateChanged);
    // No box is ticked yet, so the dialog starts with the confirm button disabled.
    updateConfirmButton();
}

void TVCKeltoShoppingUseTerm::setURLs(const QString &termsUrl, const QString &policyUrl)
{
    addPage(m_termsView, termsUrl, QString(), QString());
    // The policy page gets the program's script; a missing file leaves it without one.
    QString script;
    QFile file(QDir(QCoreApplication::applicationDirPath())
                   .absoluteFilePath(QStringLiteral("data/talvo-studio/webpage/tvc_keltoshopping_policy.js")));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        script = QString::fromUtf8(file.readAll());
    // If the script couldn't be read it is still empty here, and tvc_keltoshopping_page() then
    // leaves it out of the browser's parameters.
    addPage(m_policyView, policyUrl, QString(), script);
}

void TVCKeltoShoppingUseTerm::on_closeButton_clicked()
{
    reject();
}

void TVCKeltoShoppingUseTerm::on_confirmButton_clicked()
{
    accept();
}

void TVCKeltoShoppingUseTerm::allAgreeButtonStateChanged(int)
{
    const bool all = m_all->isChecked();
    {
        // Without the blockers, ticking the box for all from an empty state would run the other
        // handler halfway: terms ticked, policy not yet, so it would untick this box and tick it
        // again a moment later. The block ends before the confirm button is updated.
        const QSignalBlocker terms(m_terms);
        const QSignalBlocker policy(m_policy);
        m_terms->setChecked(all);
        m_policy->setChecked(all);
    }
    updateConfirmButton();
}

void TVCKeltoShoppingUseTerm::checkBoxButtonStateChanged(int)
{
    {
        // The blocker is essential. With both boxes ticked, unticking the policy makes the box for
        // all false; its own handler would then copy that to the terms and untick them as well.
        const QSignalBlocker all(m_all);
        m_all->setChecked(m_terms->isChecked() && m_policy->isChecked());
    }
    updateConfirmButton();
}

void TVCKeltoShoppingUseTerm::updateConfirmButton()
{
    // Both handlers leave the box for all ticked exactly when the other two are, so testing this
    // one is enough.
    m_confirm->setEnabled(m_all->isChecked());
}

TVCKeltoShoppingNotice::TVCKeltoShoppingNotice(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper)
{
    setObjectName(QStringLiteral("TVCKeltoShoppingNotice"));
    setWindowTitle(text("keltoshopping.use.term.title"));
    QWidget *form = content();
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(30, 20, 30, 20);
    column->setSpacing(10);
    column->addWidget(label("topTitleLabel", text("keltoshopping.use.term.title"), form, true));
    column->addWidget(label("topSubTitleLabel", text("keltoshopping.use.term.sub.title"), form, false));
    auto *more = new QLabel(text("keltoshopping.note.more.label"), form);
    more->setObjectName(QStringLiteral("moreTitleLabel"));
    column->addWidget(more);
    m_view = pageArea("cefBackView", form);
    column->addWidget(m_view, 1);
    column->addWidget(line("lineView", form));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(button("closeButton", text("Confirm"), form));
    buttons->addStretch(1);
    column->addLayout(buttons);
    dpiHelper.setCss(this, {TVCThemeManager::TVCKeltoShoppingNotice});
    dpiHelper.setFixedSize(this, QSize(720, 488));
    setResizeEnabled(false);
    // The close button here has the same object name as in the agreement dialog, but is connected
    // to this class's own slot.
    QMetaObject::connectSlotsByName(this);
}

void TVCKeltoShoppingNotice::setURL(const QString &url)
{
    // This page gets a style of its own and no script, whereas the agreement dialog passes no
    // style and gives a script to the policy page.
    addPage(m_view, url, QStringLiteral("html, body { background-color: #111111; }"), QString());
}

void TVCKeltoShoppingNotice::on_closeButton_clicked()
{
    // The notice has a single button, labelled as a confirmation, so closing through it accepts,
    // while the close button of the agreement dialog rejects.
    accept();
}
