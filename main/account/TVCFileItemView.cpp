/*
 * Builds one row with a file name and a small delete button, and reports a click on the button as
 * deleteItem with the index given at construction. The row does not remove itself; that is left to
 * whoever listens to the signal. Hovering recolours the row and switches the button's status
 * property.
 */
#include "TVCFileItemView.h"

#include "account-helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TVCFileItemView::TVCFileItemView(int index, QWidget *parent) : QFrame(parent), m_index(index)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(6);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("fileNameLabel"));
    // Plain text keeps a name such as "<b>a</b>.txt" from being rendered as markup.
    m_name->setTextFormat(Qt::PlainText);
    m_delete = new QPushButton(this);
    m_delete->setObjectName(QStringLiteral("deleteIcon"));
    m_delete->setFixedSize(12, 12);
    layout->addWidget(m_name, 1);
    layout->addWidget(m_delete);
    connect(m_delete, &QPushButton::clicked, this, &TVCFileItemView::on_deleteIcon_clicked);
}

void TVCFileItemView::setFileName(const QString &name)
{
    m_name->setText(name);
}

QString TVCFileItemView::fileName() const
{
    return m_name->text();
}

QFont TVCFileItemView::nameFont() const
{
    return m_name->font();
}

void TVCFileItemView::on_deleteIcon_clicked()
{
    emit deleteItem(m_index);
}

void TVCFileItemView::enterEvent(QEvent *event)
{
    setStyleSheet(QStringLiteral("background-color:#666666"));
    m_delete->setProperty("status", QStringLiteral("hover"));
    // Qt does not re-evaluate style sheet property selectors when a property changes, so the
    // button is restyled after status is set.
    tvc_refresh_style(m_delete);
    QFrame::enterEvent(event);
}

void TVCFileItemView::leaveEvent(QEvent *event)
{
    setStyleSheet(QStringLiteral("background-color:#444444"));
    m_delete->setProperty("status", QStringLiteral("normal"));
    tvc_refresh_style(m_delete);
    QFrame::leaveEvent(event);
}
