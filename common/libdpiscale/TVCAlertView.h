/*
 * Asks the user something through a dialog and hands the answer back as a value. The static calls
 * are the short way in: information, question, warning and critical name the kind of alert, while
 * the open() overloads also accept a size and, in some cases, an icon. Buttons are given either as
 * flags or as a map from button to text. A call that takes a check box text returns a Result, and
 * one without it returns just the button. Building an instance directly gives access to the icon,
 * the text format, the check state and the delayed click.
 */
#pragma once
// The system's message box: a small frameless dialog with a title, a message, standard buttons,
// an optional check box and an optional automatic click after a time-out.

#include "libdpiscale_global.h"

#include "TVCDialogView.h"
#include "TVCDpiHelper.h"

#include <QDialogButtonBox>
#include <QMap>
#include <QSize>
#include <QString>

#include <optional>

// These types appear below only as pointers, so their full headers are needed just where their
// members are used. QSize has to stay a real include because it is a data member and a default
// argument.
class QAbstractButton;
class QCheckBox;
class QShowEvent;
class QTimer;

// The static open() overloads hide QDialog::open() for this class, since C++ stops looking for a
// name at the first class that declares it. Calling open() without arguments on an alert therefore
// does not compile unless it is qualified with the base class.
class LIBDPISCALE_API TVCAlertView : public TVCDialogView {
    Q_OBJECT

public:
    // The numbers are not those of QMessageBox::Icon, where Warning is 2, Critical 3 and Question
    // 4. Casting between the two would turn a QMessageBox warning into a Question here, so convert
    // by name.
    enum Icon { NoIcon = 0, Information = 1, Question = 2, Warning = 3, Critical = 4 };

    using Button = QDialogButtonBox::StandardButton;
    using Buttons = QDialogButtonBox::StandardButtons;
    using ButtonTexts = QMap<QDialogButtonBox::StandardButton, QString>;
    using Timeout = std::optional<int>;

    // A fresh Result reads as NoButton and unchecked. The two members are independent: a caller
    // that should heed the tick only after Yes has to test button as well as isChecked.
    struct Result {
        QDialogButtonBox::StandardButton button = QDialogButtonBox::NoButton;
        bool isChecked = false;
    };

    // The default QSize() is -1 by -1 and so fails isValid(), which keeps "no size given" distinct
    // from QSize(0, 0), a valid but empty size.
    TVCAlertView(QWidget *parent, Icon icon, const QString &title, const QString &message,
                 const QString &checkText, Buttons buttons,
                 Button defaultButton = QDialogButtonBox::NoButton, const QSize &size = QSize(),
                 TVCDpiHelper dpiHelper = TVCDpiHelper());
    // A QMap holds one text per button and iterates by key, not by order of insertion: with Cancel
    // (0x400000) inserted before Ok (0x400), Ok still comes first.
    TVCAlertView(QWidget *parent, Icon icon, const QString &title, const QString &message,
                 const QString &checkText, const ButtonTexts &buttons,
                 Button defaultButton = QDialogButtonBox::NoButton, const QSize &size = QSize(),
                 TVCDpiHelper dpiHelper = TVCDpiHelper());
    // A one-line message followed by the elided name and a question mark.
    TVCAlertView(Icon icon, const QString &title, const QString &message, const QString &name,
                 QWidget *parent, Buttons buttons,
                 Button defaultButton = QDialogButtonBox::NoButton, const QSize &size = QSize(),
                 TVCDpiHelper dpiHelper = TVCDpiHelper());
    // Only declared here because Form is incomplete in this header; deleting a Form needs its full
    // definition in view.
    ~TVCAlertView() override;

    Icon getIcon() const;
    void setIcon(Icon icon);
    // The values are Qt's: PlainText shows < and & as they are, RichText parses them as markup,
    // and AutoText decides from the text itself. A message that includes names or other outside
    // text can therefore look different under each.
    Qt::TextFormat getTextFormat() const;
    void setTextFormat(Qt::TextFormat format);
    // Needs a live instance. Callers of the static functions have none, which is why the check
    // state reaches them in Result instead.
    bool isChecked() const;

    // Clicks the button after timeout milliseconds; no value cancels a pending click.
    void delayAutoClick(const Timeout &timeout, QDialogButtonBox::StandardButton button);
    void stopDelayAutoClick();

    // An empty checkText still selects this overload and its Result return type. For timeout,
    // std::nullopt and 0 are different arguments: 0 is a value, so test has_value() and not the
    // number.
    static Result open(QWidget *parent, Icon icon, const QString &title, const QString &message,
                       const QString &checkText, const Buttons &buttons,
                       Button defaultButton = QDialogButtonBox::NoButton,
                       const QSize &size = QSize(), const Timeout &timeout = std::nullopt);
    static Result open(QWidget *parent, Icon icon, const QString &title, const QString &message,
                       const QString &checkText, const ButtonTexts &buttons,
                       Button defaultButton = QDialogButtonBox::NoButton,
                       const QSize &size = QSize(), const Timeout &timeout = std::nullopt);
    // Chosen when the fifth argument is the buttons and not a string, so dropping checkText from a
    // call also changes its return type from Result to Button.
    static Button open(QWidget *parent, Icon icon, const QString &title, const QString &message,
                       const Buttons &buttons, Button defaultButton = QDialogButtonBox::NoButton,
                       const QSize &size = QSize(), const Timeout &timeout = std::nullopt);
    static Button open(QWidget *parent, Icon icon, const QString &title, const QString &message,
                       const ButtonTexts &buttons, Button defaultButton = QDialogButtonBox::NoButton,
                       const QSize &size = QSize(), const Timeout &timeout = std::nullopt);
    static Button open(QWidget *parent, const QString &title, const QString &message,
                       const Buttons &buttons, Button defaultButton = QDialogButtonBox::NoButton,
                       const QSize &size = QSize(), const Timeout &timeout = std::nullopt);
    static Button open(QWidget *parent, const QString &title, const QString &message,
                       const ButtonTexts &buttons, Button defaultButton = QDialogButtonBox::NoButton,
                       const QSize &size = QSize(), const Timeout &timeout = std::nullopt);
    // The number of strings before the buttons decides the meaning: with one it is the message,
    // with two they are title and message.
    static Button open(QWidget *parent, const QString &message, const Buttons &buttons,
                       Button defaultButton = QDialogButtonBox::NoButton,
                       const QSize &size = QSize(), const Timeout &timeout = std::nullopt);
    static Button open(QWidget *parent, const QString &message, const ButtonTexts &buttons,
                       Button defaultButton = QDialogButtonBox::NoButton,
                       const QSize &size = QSize(), const Timeout &timeout = std::nullopt);
    // The icon comes first and the parent fifth, unlike the other overloads. That order keeps this
    // call apart from the one with checkText, which also takes three strings.
    static Button open(Icon icon, const QString &title, const QString &message, const QString &name,
                       QWidget *parent, Buttons buttons,
                       Button defaultButton = QDialogButtonBox::NoButton,
                       const QSize &size = QSize(), const Timeout &timeout = std::nullopt);

    // There is no size parameter in this family; a caller that needs one uses open(). The timeout
    // follows defaultButton, so setting it means passing that too: Ok, NoButton, 5000 asks for a
    // click after five seconds.
    static Result information(QWidget *parent, const QString &title, const QString &message,
                              const QString &checkText, Buttons buttons,
                              Button defaultButton = QDialogButtonBox::NoButton,
                              const Timeout &timeout = std::nullopt);
    static Result information(QWidget *parent, const QString &title, const QString &message,
                              const QString &checkText, const ButtonTexts &buttons,
                              Button defaultButton = QDialogButtonBox::NoButton,
                              const Timeout &timeout = std::nullopt);
    static Button information(QWidget *parent, const QString &title, const QString &message,
                              Buttons buttons = QDialogButtonBox::Ok,
                              Button defaultButton = QDialogButtonBox::NoButton,
                              const Timeout &timeout = std::nullopt);
    // buttons has no default here on purpose of overload choice: with one, a call with just
    // parent, title and message would match this and the flags version equally and fail to
    // compile.
    static Button information(QWidget *parent, const QString &title, const QString &message,
                              const ButtonTexts &buttons,
                              Button defaultButton = QDialogButtonBox::NoButton,
                              const Timeout &timeout = std::nullopt);

    static Result question(QWidget *parent, const QString &title, const QString &message,
                           const QString &checkText, Buttons buttons,
                           Button defaultButton = QDialogButtonBox::NoButton,
                           const Timeout &timeout = std::nullopt);
    static Result question(QWidget *parent, const QString &title, const QString &message,
                           const QString &checkText, const ButtonTexts &buttons,
                           Button defaultButton = QDialogButtonBox::NoButton,
                           const Timeout &timeout = std::nullopt);
    // The default flags combine Yes (0x4000) and No (0x10000) into 0x14000, so a plain question
    // offers two answers. Compare the returned value with one button, not with the combination.
    static Button question(QWidget *parent, const QString &title, const QString &message,
                           Buttons buttons = Buttons(QDialogButtonBox::Yes | QDialogButtonBox::No),
                           Button defaultButton = QDialogButtonBox::NoButton,
                           const Timeout &timeout = std::nullopt);
    static Button question(QWidget *parent, const QString &title, const QString &message,
                           const ButtonTexts &buttons,
                           Button defaultButton = QDialogButtonBox::NoButton,
                           const Timeout &timeout = std::nullopt);
    // Message and name are both strings next to each other, so swapping them compiles without a
    // warning.
    static Button question(const QString &title, const QString &message, const QString &name,
                           QWidget *parent,
                           Buttons buttons = Buttons(QDialogButtonBox::Yes | QDialogButtonBox::No),
                           Button defaultButton = QDialogButtonBox::NoButton,
                           const Timeout &timeout = std::nullopt);

    static Result warning(QWidget *parent, const QString &title, const QString &message,
                          const QString &checkText, Buttons buttons,
                          Button defaultButton = QDialogButtonBox::NoButton,
                          const Timeout &timeout = std::nullopt);
    static Result warning(QWidget *parent, const QString &title, const QString &message,
                          const QString &checkText, const ButtonTexts &buttons,
                          Button defaultButton = QDialogButtonBox::NoButton,
                          const Timeout &timeout = std::nullopt);
    static Button warning(QWidget *parent, const QString &title, const QString &message,
                          Buttons buttons = QDialogButtonBox::Ok,
                          Button defaultButton = QDialogButtonBox::NoButton,
                          const Timeout &timeout = std::nullopt);
    static Button warning(QWidget *parent, const QString &title, const QString &message,
                          const ButtonTexts &buttons,
                          Button defaultButton = QDialogButtonBox::NoButton,
                          const Timeout &timeout = std::nullopt);

    static Result critical(QWidget *parent, const QString &title, const QString &message,
                           const QString &checkText, Buttons buttons,
                           Button defaultButton = QDialogButtonBox::NoButton,
                           const Timeout &timeout = std::nullopt);
    static Result critical(QWidget *parent, const QString &title, const QString &message,
                           const QString &checkText, const ButtonTexts &buttons,
                           Button defaultButton = QDialogButtonBox::NoButton,
                           const Timeout &timeout = std::nullopt);
    // Takes its parameters in the same order as the matching information, question and warning
    // calls, so the severity can be changed by the function name alone. Only question differs in
    // its default buttons, Yes and No in place of Ok.
    static Button critical(QWidget *parent, const QString &title, const QString &message,
                           Buttons buttons = QDialogButtonBox::Ok,
                           Button defaultButton = QDialogButtonBox::NoButton,
                           const Timeout &timeout = std::nullopt);
    static Button critical(QWidget *parent, const QString &title, const QString &message,
                           const ButtonTexts &buttons,
                           Button defaultButton = QDialogButtonBox::NoButton,
                           const Timeout &timeout = std::nullopt);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    // Has the signature of QDialogButtonBox::clicked(), which passes the button object.
    // QDialogButtonBox::standardButton() maps such an object to its enum value, or to NoButton if
    // it is not a standard one.
    void onButtonClicked(QAbstractButton *button);
    // Takes the name as a copy, so the caller's string stays as it was and the shortened text is
    // only in the return value.
    QString GetNameElideString(QString name, const QWidget *widget) const;

private:
    struct Form;

    QString buttonWidthStyleSheet(double dpi);
    void setButtonTexts(const ButtonTexts &texts);
    // Static, so a constructor can call it while delegating, before any member exists. The flags
    // can carry only the keys; the texts have to be applied separately.
    static Buttons buttonsOf(const ButtonTexts &texts);

    // Has no initializer, unlike the pointers below, so every constructor must set it before
    // anything reads it.
    Form *ui;
    Icon icon = NoIcon;
    // Starts as null; code that may run without a check box must test it first.
    QCheckBox *checkBox = nullptr;
    QSize alertSize; // kept for callers; no behaviour depends on it
    QTimer *autoClickTimer = nullptr;
};
