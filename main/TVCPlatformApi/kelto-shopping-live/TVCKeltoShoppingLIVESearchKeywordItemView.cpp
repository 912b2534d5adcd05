/*
 * Shows one keyword as a button with a remove button inside it, and turns the clicks on either
 * into signals that carry the row itself. The whole keyword is kept apart from the label's text,
 * which is shortened again whenever the label is resized or updateElidedTexts() is called.
 * Recycling cuts the two connections that the user of the row stored in it.
 */
#include "TVCKeltoShoppingLIVESearchKeywordItemView.h"

#include "frontkit-mainwindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

TVCKeltoShoppingLIVESearchKeywordItemView::TVCKeltoShoppingLIVESearchKeywordItemView(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("TVCKeltoShoppingLIVESearchKeywordItemView"));
    auto *line = new QHBoxLayout(this);
    line->setObjectName(QStringLiteral("horizontalLayout"));
    line->setSpacing(13);
    line->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("textLabel"));
    label->setScaledContents(true);
    // Lets the layout make the label narrower than its text; elide() then fits the text to that
    // width.
    label->setMinimumWidth(1);
    remove = new QPushButton(this);
    remove->setObjectName(QStringLiteral("removeButton"));
    line->addWidget(label, 1);
    line->addWidget(remove);
    setAttribute(Qt::WA_Hover);
    // Neither button takes the focus, and the row is never a default button, so Enter in the
    // dialog doesn't trigger a search.
    setDefault(false);
    setAutoDefault(false);
    setFocusPolicy(Qt::NoFocus);
    remove->setFocusPolicy(Qt::NoFocus);
    label->installEventFilter(this);
    connect(remove, &QPushButton::clicked, this, [this]() { emit removeButtonClicked(this); });
    // The remove button is a child with its own clicks, so pressing it doesn't also emit the
    // search signal.
    connect(this, &QPushButton::clicked, this, [this]() { emit searchButtonClicked(this); });
}

void TVCKeltoShoppingLIVESearchKeywordItemView::setKeyword(const QString &keyword_)
{
    keyword = keyword_;
    label->setText(keyword);
}

void TVCKeltoShoppingLIVESearchKeywordItemView::elide()
{
    // Shortens from the stored keyword and not from the label's text, so a label that grows wider
    // gets its letters back.
    label->setText(label->fontMetrics().elidedText(keyword, Qt::ElideRight, label->width()));
}

void TVCKeltoShoppingLIVESearchKeywordItemView::updateElidedTexts(
    const QList<TVCKeltoShoppingLIVESearchKeywordItemView *> &views)
{
    for (TVCKeltoShoppingLIVESearchKeywordItemView *view : views)
        view->elide();
}

void TVCKeltoShoppingLIVESearchKeywordItemView::onRecycle()
{
    // Without this, a pooled row would go on calling the receivers of its earlier use.
    disconnect(removeConnection);
    disconnect(searchConnection);
}

bool TVCKeltoShoppingLIVESearchKeywordItemView::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter)
        tvc_flush_style_recursive(this, "hovered", true, -1);
    else if (event->type() == QEvent::HoverLeave)
        tvc_flush_style_recursive(this, "hovered", false, -1);
    return QPushButton::event(event);
}

bool TVCKeltoShoppingLIVESearchKeywordItemView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == label && event->type() == QEvent::Resize)
        elide();
    return QPushButton::eventFilter(watched, event);
}
