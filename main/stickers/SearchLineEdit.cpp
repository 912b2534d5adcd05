/*
 * Turns focus, key and mouse events of a line edit into two signals and the icon's "searchOn"
 * style. Each handler also passes its event to QLineEdit, without which typing, the cursor and
 * selection would stop working.
 */
#include "SearchLineEdit.h"

#include "frontkit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

SearchLineEdit::SearchLineEdit(QWidget *parent) : QLineEdit(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 9, 10);
    row->setSpacing(0);
    row->addStretch();
    searchButton = new QToolButton(this);
    searchButton->setObjectName(QStringLiteral("toolBtnSearch"));
    searchButton->setProperty("searchOn", false);
    row->addWidget(searchButton);
}

void SearchLineEdit::focusInEvent(QFocusEvent *event)
{
    tvc_flush_style(searchButton, "searchOn", true);
    QLineEdit::focusInEvent(event);
}

void SearchLineEdit::focusOutEvent(QFocusEvent *event)
{
    // Losing the focus asks for the history popup to close.
    emit SearchMenuRequested(false);
    tvc_flush_style(searchButton, "searchOn", false);
    QLineEdit::focusOutEvent(event);
}

void SearchLineEdit::keyReleaseEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the one on the keypad. An empty text is reported too, so
    // the receiver has to check it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        emit SearchTrigger(text());
    QLineEdit::keyReleaseEvent(event);
}

void SearchLineEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit SearchMenuRequested(true);
    QLineEdit::mousePressEvent(event);
}
