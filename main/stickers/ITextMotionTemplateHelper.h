#pragma once
// The text-motion templates as the text-motion source's view uses them: one button group per
// template group, one checkable button per template, each button carrying its template id in "ID".

#include <QMap>
#include <QString>

class QButtonGroup;

class ITextMotionTemplateHelper {
public:
    virtual ~ITextMotionTemplateHelper() = default;

    // Empties every group and makes its buttons again from the current catalogue.
    virtual void initTemplateButtons() = 0;
    // Group position (from 0) to group id.
    virtual QMap<int, QString> getGroupOrder() = 0;
    // The buttons of a group (ids compare in lower case); null for an unknown one.
    virtual QButtonGroup *getTemplateButtons(const QString &groupId) = 0;
    virtual void resetButtonsChecked() = 0;
    // The first group holding a button of that id; empty when none does.
    virtual QString getGroupIdByTemplateId(int id) = 0;
    // 0 without groups; else the second "_" field of the first template of group 0.
    virtual int getDefaultTemplateId() = 0;

    // The names the properties view uses for the same operations.
    QMap<int, QString> getTemplateGroups() { return getGroupOrder(); }
    QButtonGroup *getTemplateButtonGroup(const QString &name) { return getTemplateButtons(name); }
    void resetTemplateButtons() { resetButtonsChecked(); }
    QString findTemplateGroupName(int id) { return getGroupIdByTemplateId(id); }
    int defaultTemplateId() { return getDefaultTemplateId(); }
};
