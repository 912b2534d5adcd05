#include "TVCAddSourceView.h"

#include "SourceTypeList.h"
#include "TVCApp.h"

#include <tracelog.h>

#include <obs.h>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TVCAddSourceView::TVCAddSourceView(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    setWindowTitle(TVCApp::LocaleText("sourceMenu.view.title"));

    auto *list = new QWidget;
    m_items = new QVBoxLayout(list);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);

    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    connect(m_group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &TVCAddSourceView::sourceItemChanged);

    QList<QStringList> groups;
    QStringList others;
    QMap<QString, int> special;
    GetSourceTypeList(groups, others, special);
    for (const QStringList &group : groups) {
        for (const QString &id : group) {
            if (id == QLatin1String(kMonitorRegionMenuId))
                continue;
            const QByteArray utf8 = id.toUtf8();
            addItem(id, id == QLatin1String("scene") ? TVCApp::LocaleText("Basic.Scene")
                                                      : QString::fromUtf8(obs_source_get_display_name(utf8.constData())));
        }
    }
    for (const QString &id : others)
        addItem(id, QString::fromUtf8(obs_source_get_display_name(id.toUtf8().constData())));
    addItem(QStringLiteral("group"), TVCApp::LocaleText("Group"));
    m_items->addStretch(1);

    m_ok = new QPushButton(TVCApp::LocaleText("OK"));
    m_ok->setObjectName(QStringLiteral("buttonOK"));
    m_ok->setEnabled(false);
    auto *cancel = new QPushButton(TVCApp::LocaleText("Cancel"));
    cancel->setObjectName(QStringLiteral("buttonCancel"));
    connect(m_ok, &QPushButton::clicked, this, &TVCAddSourceView::okHandler);
    connect(cancel, &QPushButton::clicked, this, [this] {
        tvc_ui_step(false, "AddSourceView", "add source view click cancel button.", "Click", __FILE__, __LINE__);
        reject();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(content());
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    resize(420, 520);
}

void TVCAddSourceView::addItem(const QString &id, const QString &text)
{
    auto *item = new QPushButton(text.isEmpty() ? id : text);
    item->setCheckable(true);
    item->setProperty("sourceId", id);
    m_group->addButton(item);
    m_items->addWidget(item);
}

QString TVCAddSourceView::GetSelectSourceId() const
{
    QAbstractButton *checked = m_group->checkedButton();
    return checked ? checked->property("sourceId").toString() : QString();
}

void TVCAddSourceView::sourceItemChanged(QAbstractButton *button)
{
    m_ok->setEnabled(true);
    tvc_ui_step(false, "AddSourceView", button->text().toUtf8().constData(), "Click", __FILE__, __LINE__);
}

void TVCAddSourceView::okHandler()
{
    tvc_ui_step(false, "AddSourceView", "add source view click ok button.", "Click", __FILE__, __LINE__);
    accept();
}
