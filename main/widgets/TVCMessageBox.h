/*
 * Declares static calls only, so callers need no object: three alerts that offer just OK and
 * return nothing, and two questions that return the button chosen.
 */
#pragma once
// The program's standard modal alerts, with button texts from the application's text lookup.

#include <QDialogButtonBox>
#include <QString>

class QWidget;

class TVCMessageBox {
public:
    static void critical(QWidget *parent, const QString &title, const QString &text);
    static void information(QWidget *parent, const QString &title, const QString &text);
    // With enableRichText the text is read as HTML, so a literal "<" or "&" in it has to be
    // escaped by the caller.
    static void warning(QWidget *parent, const QString &title, const QString &text,
                        bool enableRichText = false);
    // The fourth argument picks the overload: button flags select this one, a QString the one with
    // a name. Without flags the choice is Yes or No, with no default named.
    static QDialogButtonBox::StandardButton
    question(QWidget *parent, const QString &title, const QString &text,
             QDialogButtonBox::StandardButtons buttons =
                 QDialogButtonBox::StandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No),
             QDialogButtonBox::StandardButton defaultButton = QDialogButtonBox::NoButton);
    // The message, then the name elided to fit, followed by "?".
    static QDialogButtonBox::StandardButton
    question(QWidget *parent, const QString &title, const QString &message, const QString &name,
             QDialogButtonBox::StandardButtons buttons =
                 QDialogButtonBox::StandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No),
             QDialogButtonBox::StandardButton defaultButton = QDialogButtonBox::NoButton);
};
