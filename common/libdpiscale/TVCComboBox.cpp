#include "TVCComboBox.h"

#include "TVCComboBoxListView.h"
#include "TVCComboBoxListViewResize.h"
#include "dpi-modal-views.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

TVCComboBox::TVCComboBox(QWidget *parent)
    : QComboBox(parent), animateComboEnabled(QApplication::isEffectEnabled(Qt::UI_AnimateCombo))
{
    auto *list = new TVCComboBoxListView(this);
    list->setObjectName(QStringLiteral("TVCComboBoxListView"));
    auto *resizer = new TVCComboBoxListViewResize(list, this);
    setView(list);

    QWidget *popup = view()->window();
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    popup->installEventFilter(resizer);

    setMaxVisibleItems(5);
}

QSize TVCComboBox::sizeHint() const
{
    return QSize(0, QComboBox::sizeHint().height());
}

QSize TVCComboBox::minimumSizeHint() const
{
    return QSize(0, QComboBox::minimumSizeHint().height());
}

void TVCComboBox::showPopup()
{
    // Row labels live in column 0, under the list's root.
    QAbstractItemView *list = view();
    const QModelIndex root = rootModelIndex();
    const int rows = model()->rowCount(root);
    // A hover mark left from the last opening would show a row the mouse is not on.
    for (int row = 0; row < rows; ++row) {
        QWidget *label = list->indexWidget(model()->index(row, 0, root));
        if (label && label->property("isHover").toBool())
            tvc::flushStyle(label, "isHover", false);
    }

    // Qt's popup container chose the scroll bar policy for the style at construction, before the
    // theme's sheets applied; it follows the style of this opening instead.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const bool menuPopup = style()->styleHint(QStyle::SH_ComboBox_Popup, &option, this);
    list->setVerticalScrollBarPolicy(menuPopup ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);

    QComboBox::showPopup();
    emit popupShown(true);

    for (int row = 0; row < rows; ++row) {
        if (QWidget *label = list->indexWidget(model()->index(row, 0, root)))
            tvc::flushStyle(label);
    }
}

void TVCComboBox::hidePopup()
{
    QComboBox::hidePopup();
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, animateComboEnabled);
    emit popupShown(false);
}

void TVCComboBox::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void TVCComboBox::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));

    QStyleOptionComboBox option;
    initStyleOption(&option);
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);

    // An editable combo shows its text through the line edit.
    if (!isEditable()) {
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, this);
        if (option.fontMetrics.horizontalAdvance(option.currentText) > field.width())
            option.currentText = option.fontMetrics.elidedText(option.currentText, Qt::ElideRight,
                                                               field.width());
    }
    style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);
}
