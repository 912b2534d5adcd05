/*
 * Turns Qt's standard button flags into localized captions and passes the alerts on to
 * TVCAlertView. Most calls go to that class's static functions; the warning builds the view itself
 * because it may have to change the text format before showing it. The file keeps no state between
 * calls.
 */
#include "TVCMessageBox.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"

namespace {

// Goes through the table, not the flags, so a button without a row, such as Help, gets no entry in
// the result. Yes | No gives two entries, and no flags give an empty map.
TVCAlertView::ButtonTexts buttonTexts(QDialogButtonBox::StandardButtons buttons)
{
    static const struct {
        QDialogButtonBox::StandardButton button;
        const char *key;
    } kButtons[] = {
        {QDialogButtonBox::Open, "Open"},     {QDialogButtonBox::Save, "Save"},
        {QDialogButtonBox::Cancel, "Cancel"}, {QDialogButtonBox::Close, "Close"},
        {QDialogButtonBox::Discard, "Discard"}, {QDialogButtonBox::Apply, "Apply"},
        {QDialogButtonBox::Reset, "Reset"},   {QDialogButtonBox::Yes, "Yes"},
        {QDialogButtonBox::No, "No"},         {QDialogButtonBox::Abort, "Abort"},
        {QDialogButtonBox::Retry, "Retry"},   {QDialogButtonBox::Ignore, "Ignore"},
        {QDialogButtonBox::Ok, "OK"},
    };
    TVCAlertView::ButtonTexts texts;
    for (const auto &entry : kButtons) {
        if (buttons & entry.button)
            texts.insert(entry.button, TVCApplication::LocaleText(entry.key));
    }
    return texts;
}

} // namespace

// Names no default button, unlike the information and warning alerts, which name OK.
void TVCMessageBox::critical(QWidget *parent, const QString &title, const QString &text)
{
    TVCAlertView::critical(parent, title, text, buttonTexts(QDialogButtonBox::Ok),
                           QDialogButtonBox::NoButton, std::nullopt);
}

void TVCMessageBox::information(QWidget *parent, const QString &title, const QString &text)
{
    TVCAlertView::information(parent, title, text, buttonTexts(QDialogButtonBox::Ok),
                              QDialogButtonBox::Ok, std::nullopt);
}

void TVCMessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                            bool enableRichText)
{
    // The view lives on the stack, and exec() returns only when it is closed; the format must be
    // set between the two.
    TVCAlertView view(parent, TVCAlertView::Warning, title, text, QString(),
                      buttonTexts(QDialogButtonBox::Ok), QDialogButtonBox::Ok);
    if (enableRichText)
        view.setTextFormat(Qt::RichText);
    view.exec();
}

QDialogButtonBox::StandardButton
TVCMessageBox::question(QWidget *parent, const QString &title, const QString &text,
                        QDialogButtonBox::StandardButtons buttons,
                        QDialogButtonBox::StandardButton defaultButton)
{
    return TVCAlertView::question(parent, title, text, buttonTexts(buttons), defaultButton,
                                  std::nullopt);
}

// Hands over the flags themselves and not a map of captions, and gives the parent after the texts
// instead of first.
QDialogButtonBox::StandardButton
TVCMessageBox::question(QWidget *parent, const QString &title, const QString &message,
                        const QString &name, QDialogButtonBox::StandardButtons buttons,
                        QDialogButtonBox::StandardButton defaultButton)
{
    return TVCAlertView::question(title, message, name, parent, buttons, defaultButton,
                                  std::nullopt);
}
