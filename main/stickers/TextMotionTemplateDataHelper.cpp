/*
 * Builds one checkable button per catalogue template, sorted into a QButtonGroup per group id, and
 * keeps the selection single across the groups. initTemplateButtons empties the groups, drops the
 * buttons no view has taken and fills the groups afresh, so the group objects outlive a rebuild. A
 * click runs updateButtonsStyle, whose setChecked calls make the affected buttons restyle their
 * labels through toggled. The movies get their file at build time and start when a button is
 * shown. Groups and leftover buttons are freed by a post routine while the application still
 * exists.
 */
#include "TextMotionTemplateDataHelper.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>

namespace {
// Takes the number after the last underscore, so "text_12" gives 12; a part that is no number
// gives 0.
int templateIdOf(const QString &itemId)
{
    return itemId.split(QLatin1Char('_')).last().toInt();
}
} // namespace

TextMotionTemplateButton::TextMotionTemplateButton(QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("TextMotionTemplateButton"));
    resize(300, 326);
    setStyleSheet(QString());
    setCheckable(true);
    setAutoExclusive(false);
    setWindowTitle(QStringLiteral("Frame"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setAlignment(Qt::AlignCenter);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("templateGifLabel"));
    label->setStyleSheet(QString());
    // Lets clicks on the animation fall through to the button, which the label covers.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setProperty("checked", false);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    movie = new QMovie(this);
    // The label takes its size from the sheet after the button's own resize.
    label->installEventFilter(this);
    connect(this, &QAbstractButton::toggled, this, &TextMotionTemplateButton::followChecked);
}

void TextMotionTemplateButton::followChecked(bool checked)
{
    // A changed dynamic property does not restyle a widget by itself; the unpolish and polish make
    // style sheet selectors on it apply.
    label->setProperty("checked", checked);
    label->style()->unpolish(label);
    label->style()->polish(label);
}

void TextMotionTemplateButton::setLabelText(const QString &text)
{
    // Text and movie replace each other in a QLabel, so a call after setGifFiles would take the
    // animation off.
    label->setText(text);
}

void TextMotionTemplateButton::setGifFiles(const QString &gifPath, const QString &fallbackPath)
{
    movie->stop();
    label->setMovie(movie);
    movie->setCacheMode(QMovie::CacheAll);
    // The label may not be laid out yet; the resize handlers correct this size later.
    movie->setScaledSize(label->size());
    movie->setFileName(QFileInfo::exists(gifPath) ? gifPath : fallbackPath);
}

QString TextMotionTemplateButton::movieFile() const
{
    return movie->fileName();
}

void TextMotionTemplateButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    if (movie->state() != QMovie::Running)
        movie->start();
}

bool TextMotionTemplateButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == label && event->type() == QEvent::Resize)
        movie->setScaledSize(label->frameSize());
    return QPushButton::eventFilter(watched, event);
}

void TextMotionTemplateButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    movie->setScaledSize(label->frameSize());
}

TextMotionTemplateDataHelper *TextMotionTemplateDataHelper::instance()
{
    static TextMotionTemplateDataHelper helper;
    return &helper;
}

void TextMotionTemplateDataHelper::ensureGroup(const QString &groupId)
{
    if (groups.contains(groupId))
        return;
    auto *group = new QButtonGroup();
    group->setExclusive(false);
    groups.insert(groupId, group);
}

void TextMotionTemplateDataHelper::createButtonGroups()
{
    for (const QString &groupId : TextMotionRemoteDataHandler::instance()->allTemplates().keys())
        ensureGroup(groupId);
}

void TextMotionTemplateDataHelper::releaseAtEnd()
{
    TextMotionTemplateDataHelper *self = instance();
    // QPointer reads null for a button that a view has already deleted, and a button with a parent
    // is left to that parent.
    for (const QPointer<QAbstractButton> &button : self->made)
        if (button && !button->parentWidget())
            delete button.data();
    self->made.clear();
    qDeleteAll(self->groups);
    self->groups.clear();
    // Lets a later application object register the routine again.
    self->endHooked = false;
}

void TextMotionTemplateDataHelper::initTemplateButtons()
{
    if (!endHooked && QCoreApplication::instance()) {
        endHooked = true;
        qAddPostRoutine(&TextMotionTemplateDataHelper::releaseAtEnd);
    }
    if (groups.isEmpty())
        createButtonGroups();
    // Buttons in a view stay alive after a rebuild but must leave their group, or lookups would
    // find old and new ones side by side.
    for (QButtonGroup *group : groups)
        for (QAbstractButton *button : group->buttons())
            group->removeButton(button);
    // Buttons placed in a view belong to it; the others would be left behind.
    for (const QPointer<QAbstractButton> &button : made)
        if (button && !button->parentWidget())
            button->deleteLater();
    made.clear();

    const auto catalogue = TextMotionRemoteDataHandler::instance()->allTemplates();
    for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it) {
        ensureGroup(it.key());
        QButtonGroup *group = groups.value(it.key());
        for (const TextMotionTemplateInfo &info : it.value()) {
            auto *button = new TextMotionTemplateButton();
            button->setLabelText(info.itemId);
            const int id = templateIdOf(info.itemId);
            button->setProperty("ID", id);
            // Unlike toggled, clicked is not emitted by setChecked, so the slot can uncheck other
            // buttons without calling itself.
            connect(button, &QAbstractButton::clicked, this, &TextMotionTemplateDataHelper::updateButtonsStyle);
            button->setTemplateData(info);
            button->setGroupId(it.key());
            button->setGifFiles(info.gifPath, info.defaultGifPath);
            group->addButton(button, id);
            made.append(button);
        }
    }
}

QMap<int, QString> TextMotionTemplateDataHelper::getGroupOrder()
{
    return TextMotionRemoteDataHandler::instance()->groupOrder();
}

QButtonGroup *TextMotionTemplateDataHelper::getTemplateButtons(const QString &groupId)
{
    // Matches group ids stored in lower case; an unknown id gives nullptr.
    return groups.value(groupId.toLower(), nullptr);
}

void TextMotionTemplateDataHelper::resetButtonsChecked()
{
    // Leaves no template checked, which works because the groups are not exclusive; no clicked
    // signal comes, so updateButtonsStyle does not step in.
    for (QButtonGroup *group : groups)
        for (QAbstractButton *button : group->buttons())
            button->setChecked(false);
}

QString TextMotionTemplateDataHelper::getGroupIdByTemplateId(int id)
{
    // The first match in key order wins when two groups hold the same id.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        for (QAbstractButton *button : it.value()->buttons())
            if (button->property("ID").toInt() == id)
                return it.key();
    return QString();
}

int TextMotionTemplateDataHelper::getDefaultTemplateId()
{
    const TextMotionRemoteDataHandler *handler = TextMotionRemoteDataHandler::instance();
    const QMap<int, QString> order = handler->groupOrder();
    if (order.isEmpty())
        return 0;
    // Key 0 of the order names the group whose first template is the default; an item id of
    // "text_5" gives 5.
    const auto first = handler->templatesOf(order.value(0));
    if (first.empty())
        return 0;
    return first.front().itemId.split(QLatin1Char('_')).value(1).toInt();
}

void TextMotionTemplateDataHelper::updateButtonsStyle()
{
    auto *sender = qobject_cast<QAbstractButton *>(QObject::sender());
    if (!sender)
        return;
    for (QButtonGroup *group : groups)
        for (QAbstractButton *button : group->buttons())
            if (button != sender && button->isChecked())
                button->setChecked(false);
    // A click on the checked button has already unchecked it, so it is set again: clicking can
    // move the choice but not clear it.
    if (!sender->isChecked())
        sender->setChecked(true);
}
