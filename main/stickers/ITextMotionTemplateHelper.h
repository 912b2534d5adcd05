#pragma once
// The text-motion templates as the properties views use them: one button group per category,
// one checkable button per template, each button carrying its template id in "ID".

#include <QMap>
#include <QString>

class QButtonGroup;

class ITextMotionTemplateHelper {
public:
    virtual ~ITextMotionTemplateHelper() = default;

    // Empties every category's group and makes its buttons again from the current templates.
    virtual void initTemplateButtons() = 0;
    // Category position (from 0) to category name.
    virtual QMap<int, QString> getTemplateGroups() = 0;
    // The group of a category (names are lower case); null for an unknown one.
    virtual QButtonGroup *getTemplateButtonGroup(const QString &name) = 0;
    virtual void resetTemplateButtons() = 0;
    // The first category holding a button of that id; empty when none does.
    virtual QString findTemplateGroupName(int id) = 0;
    // 0 without categories; else the second "_" field of the first template of category 0.
    virtual int defaultTemplateId() = 0;
};
