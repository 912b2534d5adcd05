/*
 * Puts a "useFor" property on each standard button and flushes its style, so style sheets can tell
 * the buttons apart. Clicks arrive through the clicked signal connected in the constructor and are
 * logged under the name of the nearest enclosing TVCDialogView, with the same "useFor" mark as the
 * button's name. The dynamic property "autoClose" is caught in event() and ties accepted and
 * rejected to that view.
 */
#include "TVCDialogButtonBox.h"

#include "TVCDialogView.h"
#include "dpi-modal-views.h"

#include "tracelog.h"

#include <QAbstractButton>
#include <QDynamicPropertyChangeEvent>
#include <QIcon>
#include <QPushButton>
#include <QStyle>

#include <string>

namespace {

// Standard buttons and their "useFor" marks, in the order the marks are set.
struct StandardButtonName {
    QDialogButtonBox::StandardButton button;
    const char *name;
};

constexpr StandardButtonName kStandardButtonNames[] = {
    {QDialogButtonBox::Ok, "Ok"},
    {QDialogButtonBox::Save, "Save"},
    {QDialogButtonBox::SaveAll, "SaveAll"},
    {QDialogButtonBox::Open, "Open"},
    {QDialogButtonBox::Yes, "Yes"},
    {QDialogButtonBox::YesToAll, "YesToAll"},
    {QDialogButtonBox::No, "No"},
    {QDialogButtonBox::NoToAll, "NoToAll"},
    {QDialogButtonBox::Abort, "Abort"},
    {QDialogButtonBox::Retry, "Retry"},
    {QDialogButtonBox::Ignore, "Ignore"},
    {QDialogButtonBox::Close, "Close"},
    {QDialogButtonBox::Cancel, "Cancel"},
    {QDialogButtonBox::Discard, "Discard"},
    {QDialogButtonBox::Help, "Help"},
    {QDialogButtonBox::Apply, "Apply"},
    {QDialogButtonBox::Reset, "Reset"},
    {QDialogButtonBox::RestoreDefaults, "RestoreDefaults"},
};

// The search starts at the widget itself and climbs the parents, so the innermost view wins; null
// means that there is none.
TVCDialogView *enclosingView(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *view = qobject_cast<TVCDialogView *>(w))
            return view;
    }
    return nullptr;
}

} // namespace

TVCDialogButtonBox::TVCDialogButtonBox(QWidget *parent) : QDialogButtonBox(parent)
{
    connect(this, &QDialogButtonBox::clicked, this, &TVCDialogButtonBox::onButtonClicked);
}

void TVCDialogButtonBox::setStandardButtons(QDialogButtonBox::StandardButtons buttons)
{
    QDialogButtonBox::setStandardButtons(buttons);
    updateStandardButtonsStyle(this);
}

// Static, so it also serves a plain QDialogButtonBox. Buttons that the box does not hold come back
// null from button() and are passed over.
void TVCDialogButtonBox::updateStandardButtonsStyle(const QDialogButtonBox *box)
{
    if (!box)
        return;
    // Desktop themes that give dialog buttons icons (most Linux ones) would set the standard
    // buttons apart from the theme's plain buttons; the theme draws them without icons.
    const bool platformIcons =
        box->style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, box);
    for (const StandardButtonName &entry : kStandardButtonNames) {
        if (QPushButton *button = box->button(entry.button)) {
            if (platformIcons)
                button->setIcon(QIcon());
            button->setProperty("useFor", QString::fromLatin1(entry.name));
            // Qt does not re-evaluate style sheet selectors when a property changes, so the flush
            // has to follow the new mark.
            tvc::flushStyle(button);
        }
    }
}

bool TVCDialogButtonBox::event(QEvent *event)
{
    // Qt sends this event after storing the value, so property() already reads the new one. The
    // view is looked up at this moment: the box must sit below its dialog view before "autoClose"
    // is set to true.
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "autoClose"
        && property("autoClose").toBool()) {
        if (TVCDialogView *view = enclosingView(this)) {
            // One pair of connections however often the property is set to true.
            connect(this, &QDialogButtonBox::accepted, view, &QDialog::accept, Qt::UniqueConnection);
            connect(this, &QDialogButtonBox::rejected, view, &QDialog::reject, Qt::UniqueConnection);
        }
    }
    return QDialogButtonBox::event(event);
}

void TVCDialogButtonBox::onButtonClicked(const QAbstractButton *button)
{
    const TVCDialogView *view = enclosingView(this);
    if (!view || !button)
        return;
    // In a view named LoginForm a button marked Ok is logged as LoginForm's Ok Button. One without
    // a mark is logged by its caption in quotation marks, as in LoginForm's "Send" Button.
    QString name = button->property("useFor").toString();
    if (name.isEmpty())
        name = QLatin1Char('"') + button->text() + QLatin1Char('"');
    const std::string controls = view->getViewName() + "'s " + name.toStdString() + " Button";
    tvc_ui_step(false, view->getModuleName(), controls.c_str(), "Click", "dialog-button-box",
                __LINE__);
}
