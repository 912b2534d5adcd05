/*
 * Lays out a title, a text and a row of buttons in a frameless dialog. The callers add the
 * buttons, and a click ends the dialog with done(), using that button's role as the result.
 */
#include "NoFrameMessageBox.h"

#include "TVCDpiHelper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVariant>
#include <QVBoxLayout>

NoFrameMessageBox::NoFrameMessageBox(QWidget *parent)
    : TVCWidgetDpiAdapterHelper<FramelessDialog>(parent), m_title(new QLabel(this)), m_text(new QLabel(this)), m_buttons(new QHBoxLayout)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Its own rules of WindowStyle.css draw the background.
    setAttribute(Qt::WA_StyledBackground);
    // Rescaled per DPI by the adapter half of the box.
    TVCDpiHelper().setCss(this, {QByteArrayLiteral("WindowStyle")});
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_text->setObjectName(QStringLiteral("textLabel"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_buttons->setContentsMargins(15, 0, 15, 0);
    m_buttons->setSpacing(10);
    // Two stretches with nothing between them yet: addButton() inserts in the middle, which keeps
    // the row centred.
    m_buttons->addStretch(1);
    m_buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 20);
    layout->setSpacing(15);
    layout->addWidget(m_title, 1);
    layout->addWidget(m_text, 20);
    layout->addLayout(m_buttons, 1);
    setMinimumSize(360, 180);
}

void NoFrameMessageBox::setTitle(const QString &title)
{
    m_title->setText(title);
    setWindowTitle(title);
}

void NoFrameMessageBox::setText(const QString &text)
{
    m_text->setText(text);
}

void NoFrameMessageBox::addButton(const QString &text, int role)
{
    auto *button = new QPushButton(text, this);
    button->setProperty("role", role);
    button->setAutoDefault(false);
    // Inserts before the closing stretch, so the buttons stand in the order added: the first goes
    // to index 1 of 2 items, the next to index 2 of 3.
    m_buttons->insertWidget(m_buttons->count() - 1, button);
    // A role of 0 gives the same result as Escape, so the caller cannot tell the two apart.
    connect(button, &QPushButton::clicked, this, [this, button] { done(button->property("role").toInt()); });
}
