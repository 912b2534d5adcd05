/*
 * Sets up an empty, titled dialog of 400 by 300 through a separate form object, and stores the
 * result pointer it is given.
 */
#include "TVCChannelLoginView.h"

#include <QCoreApplication>

// The form holds no controls.
struct TVCChannelLoginView::Form {
    void setupUi(QDialog *dialog)
    {
        dialog->setObjectName(QStringLiteral("TVCChannelLoginView"));
        dialog->resize(400, 300);
        dialog->setWindowTitle(QCoreApplication::translate("TVCChannelLoginView", "Dialog"));
        QMetaObject::connectSlotsByName(dialog);
    }
};

TVCChannelLoginView::TVCChannelLoginView(void *result, QWidget *parent) : QDialog(parent), ui(new Form), m_result(result)
{
    ui->setupUi(this);
}

TVCChannelLoginView::~TVCChannelLoginView()
{
    // Form is no QObject, so Qt's parent ownership does not free it.
    delete ui;
}
