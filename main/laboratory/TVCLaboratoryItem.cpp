#include "TVCLaboratoryItem.h"

#include "frontkit-interface.h"

#include <QHBoxLayout>
#include <QLabel>

TVCLaboratoryItem::TVCLaboratoryItem(const QString &labId, const QString &title, QWidget *parent)
    : QPushButton(parent), m_labId(labId), m_title(title)
{
    setObjectName(QStringLiteral("TVCLaboratoryItem"));
    setCheckable(true);
    setAutoExclusive(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    m_label = new QLabel(title, this);
    m_label->setObjectName(QStringLiteral("label_text"));
    m_label->setWordWrap(true);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_label);
    connect(this, &QPushButton::toggled, this, &TVCLaboratoryItem::statusChanged);
    statusChanged(false);
}

QSize TVCLaboratoryItem::sizeHint() const
{
    // The word-wrapped title decides the height.
    return QSize(QPushButton::sizeHint().width(), layout()->sizeHint().height());
}

void TVCLaboratoryItem::statusChanged(bool isChecked)
{
    tvc_flush_style(m_label, "select", isChecked);
}
