/*
 * Builds a dialog of a label, a one-line edit and two buttons, and runs it for AskForName(), which
 * blocks in exec() and then reads the edit. The edit's "status" property tells the style sheet
 * whether the user is editing. It is driven both by the edit's text signals and by the focus
 * events that eventFilter() sees, and both ways end in setStatus().
 */
#include "NameDialog.h"

#include "TVCDialogButtonBox.h"
#include "TVCEventFilter.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Only space and tab count as blank: other white space is part of the name.
void trimBlanks(std::string &text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The end is trimmed first, so text of blanks only is already empty when the start is
    // searched. Blanks inside stay: a space, "a b" and a tab become "a b".
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    text.erase(0, start);
}

} // namespace

NameDialog::NameDialog(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    QWidget *form = content();
    auto *layout = new QVBoxLayout(form);
    layout->setSpacing(0);

    titleLabel = new QLabel(QStringLiteral("TextLabel"), form);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setFixedHeight(18);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);

    userText = new QLineEdit(form);
    userText->setObjectName(QStringLiteral("userText"));
    layout->addWidget(userText);

    buttonBox = new TVCDialogButtonBox(form);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->setCenterButtons(true);
    layout->addWidget(buttonBox);

    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Dialog"));

    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("NameDialog")});
    installEventFilter(CreateHotkeyEventFilter(this));
    // Focus changes of the edit have no signal of their own here, so the dialog watches its
    // events.
    userText->installEventFilter(this);

    connect(userText, &QLineEdit::textEdited, this, &NameDialog::OnTextEditd);
    connect(userText, &QLineEdit::editingFinished, this, &NameDialog::OnTextEditingFinished);
    QPushButton *ok = buttonBox->button(QDialogButtonBox::Ok);
    QPushButton *cancel = buttonBox->button(QDialogButtonBox::Cancel);
    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    ok->setObjectName(QStringLiteral("Ok"));
    cancel->setObjectName(QStringLiteral("Cancel"));
}

bool NameDialog::AskForName(QWidget *parent, const QString &title, const QString &text, std::string &name,
                            const QString &placeHolder, int maxLength)
{
    // 0 becomes 1 and 500 becomes 100, so the field can hold at least one character.
    maxLength = std::clamp(maxLength, 1, 100);

    auto *dialog = new NameDialog(parent, TVCDpiHelper());
    dialog->setWindowTitle(title);
    dialog->titleLabel->setText(text);
    dialog->userText->setMaxLength(maxLength);
    // This is real text, not a grey hint: pressing OK at once returns it. It is cut to the maximum
    // length.
    dialog->userText->setText(placeHolder);

    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (accepted) {
        // The string is UTF-8, so its byte count can exceed maxLength. Trimming by byte cannot
        // split a character, because space and tab never occur inside a multi-byte one. The result
        // may be empty even though the user pressed OK.
        name = dialog->userText->text().toStdString();
        trimBlanks(name);
    }
    delete dialog;
    return accepted;
}

void NameDialog::showEvent(QShowEvent *event)
{
    TVCDialogView::showEvent(event);
    // With everything selected, the first key typed replaces the preset text. Taking the focus
    // also sets the status to "editing" through eventFilter().
    userText->selectAll();
    userText->setFocus();
    activateWindow();
}

void NameDialog::setStatus(const char *status)
{
    userText->setProperty("status", QString::fromLatin1(status));
    // Style sheet rules that test a property are matched when the widget is polished; setting the
    // property alone would leave the old look.
    style()->unpolish(userText);
    style()->polish(userText);
}

void NameDialog::OnTextEditd(const QString &)
{
    setStatus("editing");
}

void NameDialog::OnTextEditingFinished()
{
    setStatus("editingFinish");
}

bool NameDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == userText) {
        // Gaining focus counts as editing before any key is typed.
        if (event->type() == QEvent::FocusIn)
            OnTextEditd(QString());
        else if (event->type() == QEvent::FocusOut)
            OnTextEditingFinished();
        // The edit still has to handle its own focus events, so none is swallowed.
        return false;
    }
    return TVCDialogView::eventFilter(watched, event);
}
