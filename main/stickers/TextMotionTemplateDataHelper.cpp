#include "TextMotionTemplateDataHelper.h"

#include "TextMotionRemoteDataHandler.h"

#include <QAbstractButton>
#include <QDir>
#include <QMetaObject>
#include <QStandardPaths>
#include <QVariant>

TextMotionTemplateButton::TextMotionTemplateButton(const QString &name, QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("textMotionTemplateButton"));
    setToolTip(name);
    setCheckable(true);
}

TextMotionTemplateDataHelper *TextMotionTemplateDataHelper::instance()
{
    static TextMotionTemplateDataHelper helper;
    return &helper;
}

QString TextMotionTemplateDataHelper::templateRoot()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("TalvoCast/textmotion"));
}

void TextMotionTemplateDataHelper::scan()
{
    // Buttons placed in a view belong to it; only the groups are dropped here.
    categories.clear();
    const QDir root(templateRoot());
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        Category category;
        category.name = name.toLower();
        for (const QString &folder : QDir(root.filePath(name)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (folder.split(QLatin1Char('_')).size() >= 2)
                category.templates << folder;
        category.group = std::make_unique<QButtonGroup>();
        categories.push_back(std::move(category));
    }
}

void TextMotionTemplateDataHelper::initTemplateButtons()
{
    if (categories.empty())
        scan();
    for (Category &category : categories) {
        for (QAbstractButton *button : category.group->buttons()) {
            category.group->removeButton(button);
            // A button that no view shows belongs to no one but us.
            if (!button->parentWidget())
                delete button;
        }
        for (const QString &name : category.templates) {
            auto *button = new TextMotionTemplateButton(name);
            const int id = name.split(QLatin1Char('_')).last().toInt();
            button->setProperty("ID", id);
            category.group->addButton(button, id);
        }
    }
}

QMap<int, QString> TextMotionTemplateDataHelper::getTemplateGroups()
{
    QMap<int, QString> groups;
    for (size_t i = 0; i < categories.size(); i++)
        groups.insert(static_cast<int>(i), categories[i].name);
    return groups;
}

QButtonGroup *TextMotionTemplateDataHelper::getTemplateButtonGroup(const QString &name)
{
    for (Category &category : categories)
        if (category.name == name)
            return category.group.get();
    return nullptr;
}

void TextMotionTemplateDataHelper::resetTemplateButtons()
{
    for (Category &category : categories) {
        const bool exclusive = category.group->exclusive();
        category.group->setExclusive(false);
        for (QAbstractButton *button : category.group->buttons())
            button->setChecked(false);
        category.group->setExclusive(exclusive);
    }
}

QString TextMotionTemplateDataHelper::findTemplateGroupName(int id)
{
    for (Category &category : categories)
        for (QAbstractButton *button : category.group->buttons())
            if (button->property("ID").toInt() == id)
                return category.name;
    return QString();
}

int TextMotionTemplateDataHelper::defaultTemplateId()
{
    if (categories.empty() || categories.front().templates.isEmpty())
        return 0;
    return categories.front().templates.first().split(QLatin1Char('_')).value(1).toInt();
}

void TextMotionTemplateDataHelper::checkResources()
{
    scan();
    bool found = false;
    for (const Category &category : categories)
        found = found || !category.templates.isEmpty();
    QMetaObject::invokeMethod(
        TextMotionRemoteDataHandler::instance(),
        [found]() { emit TextMotionRemoteDataHandler::instance()->loadedTextmotionRes(found); }, Qt::QueuedConnection);
}
