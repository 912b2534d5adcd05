/*
 * Builds a popup that shows past searches above a set of suggested words and turns a click in
 * either into one ItemClicked signal. A click or delete starts in a button, passes through the
 * signal of its list and leaves through the menu. When rows or words are added or removed, the
 * list emits UpdateContentHeight; the menu then sets visibility and margins at once but queues the
 * resize with a zero timer, so the height is measured after the current changes are done. Widgets
 * belong to their Qt parents, while the pointer lists beside them keep the order.
 */
#include "TVCSearchPopupMenu.h"

#include "FlowLayout.h"
#include "TVCApplication.h"
#include "tracelog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char *kModule = "main/giphy-sticker";
}

// Clicked carries fullText and not the button's label, because the label may have been cut to fit.
// Deleted passes the item itself, so the list can remove the row without searching by text.
HistorySearchItem::HistorySearchItem(QWidget *parent) : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    content = new QPushButton(this);
    content->setObjectName(QStringLiteral("labelContent"));
    content->setFocusPolicy(Qt::NoFocus);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    deleteButton = new QPushButton(this);
    deleteButton->setObjectName(QStringLiteral("buttonDelete"));
    deleteButton->setFocusPolicy(Qt::NoFocus);
    row->addWidget(content);
    row->addWidget(deleteButton);
    connect(content, &QPushButton::clicked, this, [this] { emit Clicked(fullText); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { emit Deleted(this); });
}

void HistorySearchItem::setText(const QString &text)
{
    fullText = text;
    refreshText();
}

// Chooses the label from the width the button has now: with 100 pixels available, a text 140 wide
// is cut at the right and goes in full into the tooltip, while one of exactly 100 is shown whole.
// The tooltip is emptied in that case, or a row that became wider would keep the old one.
void HistorySearchItem::refreshText()
{
    const QFontMetrics metrics(content->font());
    const int available = content->width() - content->contentsMargins().left() - content->contentsMargins().right();
    if (metrics.horizontalAdvance(fullText) > available) {
        content->setText(metrics.elidedText(fullText, Qt::ElideRight, available));
        content->setToolTip(fullText);
    } else {
        content->setText(fullText);
        content->setToolTip(QString());
    }
}

// The cut is worked out again from the full text at each resize, so a shortened label becomes
// whole once there is room.
void HistorySearchItem::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    refreshText();
}

HistorySearchList::HistorySearchList(QWidget *parent) : QFrame(parent)
{
    column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignTop);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
}

// Keeps two orders in step: index 0 of items is the top row of column. The widget is reused, so
// its connections survive the move.
void HistorySearchList::moveToTop(HistorySearchItem *item)
{
    column->removeWidget(item);
    column->insertWidget(0, item);
    items.removeOne(item);
    items.prepend(item);
}

// A text already listed, compared exactly and with case, is moved up instead of added twice. No
// height update is sent then, since the number of rows is unchanged.
void HistorySearchList::addItem(const QString &text)
{
    for (HistorySearchItem *existing : items) {
        if (existing->text() == text) {
            moveToTop(existing);
            return;
        }
    }
    auto *item = new HistorySearchItem(this);
    item->setText(text);
    connect(item, &HistorySearchItem::Clicked, this, [this](const QString &content) {
        const QByteArray step = QStringLiteral("history search word: %1").arg(content).toUtf8();
        tvc_ui_step(false, kModule, step.constData(), "Click", __FILE__, __LINE__);
        emit Clicked(content);
    });
    connect(item, &HistorySearchItem::Deleted, this, &HistorySearchList::OnItemDeleted);
    // At seven rows the one at index 6, added or reused longest ago, makes room before the new row
    // goes in.
    if (items.size() >= kMaxItems) {
        HistorySearchItem *oldest = items.takeAt(kMaxItems - 1);
        column->removeWidget(oldest);
        oldest->deleteLater();
    }
    column->insertWidget(0, item);
    items.prepend(item);
    // Sent after the row is in items, because the menu's slot reads itemCount().
    emit UpdateContentHeight();
}

// Each text lands above the one before, so {a, b} ends with b on top. texts() starts at the top
// row, so its result must be reversed to get the same order back.
void HistorySearchList::addItems(const QStringList &texts)
{
    for (const QString &text : texts)
        addItem(text);
}

QStringList HistorySearchList::texts() const
{
    QStringList all;
    for (HistorySearchItem *item : items)
        all << item->text();
    return all;
}

// The row leaves items before UpdateContentHeight, so the menu counts only what remains. It is
// freed with deleteLater() because this slot runs inside the click of the row's own delete button.
void HistorySearchList::OnItemDeleted(HistorySearchItem *item)
{
    tvc_ui_step(false, kModule, "history search delete button", "Click", __FILE__, __LINE__);
    column->removeWidget(item);
    items.removeOne(item);
    emit UpdateContentHeight();
    emit ItemDelete(item->text());
    item->deleteLater();
}

RecommendSearchList::RecommendSearchList(QWidget *parent) : QFrame(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 5, 0, 0);
    column->setSpacing(8);
    auto *title = new QLabel(TVCApplication::LocaleText("main.giphy.recommendList.title"), this);
    title->setObjectName(QStringLiteral("recommendListTitle"));
    title->setAlignment(Qt::AlignLeft);
    column->addWidget(title);
    flow = new FlowLayout(0, 18, 9);
    column->addLayout(flow);
}

// Adds buttons after those already present; clear() is what empties the list. One height update
// covers the whole batch.
void RecommendSearchList::setWords(const QStringList &words)
{
    for (const QString &word : words) {
        auto *button = new QPushButton(word, this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setObjectName(QStringLiteral("recommendWordLabel"));
        connect(button, &QPushButton::clicked, this, [this, button] {
            const QByteArray step = QStringLiteral("Recommend search word '%1'").arg(button->text()).toUtf8();
            tvc_ui_step(false, kModule, step.constData(), "Click", __FILE__, __LINE__);
            emit RecommendItemClicked(button->text());
        });
        flow->addWidget(button);
        buttons.append(button);
    }
    flow->showAllItems();
    emit UpdateContentHeight();
}

// The buttons are destroyed at once, so do not call this directly from a slot of
// RecommendItemClicked: that signal is emitted inside a button's click.
void RecommendSearchList::clear()
{
    for (QPushButton *button : buttons) {
        flow->removeWidget(button);
        delete button;
    }
    buttons.clear();
    emit UpdateContentHeight();
}

TVCSearchPopupMenu::TVCSearchPopupMenu(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TVCSearchPopupMenu"));
    resize(313, 326);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::ArrowCursor);
    column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(16);
    column->setContentsMargins(18, 11, 18, 28);
    history = new HistorySearchList(this);
    history->setObjectName(QStringLiteral("historyList"));
    space = new QLabel(this);
    space->setObjectName(QStringLiteral("label_space"));
    recommend = new RecommendSearchList(this);
    recommend->setObjectName(QStringLiteral("recommendList"));
    recommend->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    column->addWidget(history);
    column->addWidget(space);
    column->addWidget(recommend);
    connect(recommend, &RecommendSearchList::RecommendItemClicked, this, &TVCSearchPopupMenu::ItemClicked);
    connect(history, &HistorySearchList::Clicked, this, &TVCSearchPopupMenu::ItemClicked);
    connect(history, &HistorySearchList::ItemDelete, this, &TVCSearchPopupMenu::ItemDelete);
    connect(history, &HistorySearchList::UpdateContentHeight, this, &TVCSearchPopupMenu::UpdateContentHeight);
    connect(recommend, &RecommendSearchList::UpdateContentHeight, this, &TVCSearchPopupMenu::UpdateContentHeight);
    // Comes after the connections, so the height update it emits reaches this menu and sets the
    // starting state: no history shown, top margin 17.
    recommend->setWords({QStringLiteral("Reactions"), QStringLiteral("Thanks"), QStringLiteral("Hi"),
                         QStringLiteral("Love"), QStringLiteral("Animals"), QStringLiteral("Holidays"),
                         QStringLiteral("Emoji")});
}

void TVCSearchPopupMenu::addHistory(const QString &text)
{
    history->addItem(text);
}

void TVCSearchPopupMenu::setRecommendWords(const QStringList &words)
{
    recommend->setWords(words);
}

void TVCSearchPopupMenu::setContentWidth(int width)
{
    contentWidth = width;
    QTimer::singleShot(0, this, &TVCSearchPopupMenu::resizeToContent);
}

// The resize queued by setContentWidth() takes effect after show(), once control is back in the
// event loop.
void TVCSearchPopupMenu::showAt(const QPoint &position, int width)
{
    setContentWidth(width);
    move(position);
    show();
}

int TVCSearchPopupMenu::topMargin() const
{
    return column->contentsMargins().top();
}

// Without history the list and the spacer are hidden and the top margin goes from 11 to 17.
// topMargin() reports the new value at once; the size follows later.
void TVCSearchPopupMenu::UpdateContentHeight()
{
    QMargins margins = column->contentsMargins();
    const bool hasHistory = history->itemCount() > 0;
    history->setVisible(hasHistory);
    space->setVisible(hasHistory);
    margins.setTop(hasHistory ? 11 : 17);
    column->setContentsMargins(margins);
    QTimer::singleShot(0, this, &TVCSearchPopupMenu::resizeToContent);
}

// If the layout's height depends on its width, it is asked for the height at contentWidth, not at
// the current width.
void TVCSearchPopupMenu::resizeToContent()
{
    const int height = layout() && layout()->hasHeightForWidth() ? layout()->heightForWidth(contentWidth)
                                                                  : minimumSizeHint().height();
    resize(contentWidth, height);
}
