#include "EditableItemDialog.h"

#include "TVCPropertiesView.h"
#include "TVCDialogButtonBox.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

EditableItemDialog::EditableItemDialog(QWidget *parent, const QString &text, bool browse, const char *filter_,
                                       const char *defaultPath_, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), filter(QString::fromUtf8(filter_ ? filter_ : "")),
      defaultPath(QString::fromUtf8(defaultPath_ ? defaultPath_ : ""))
{
    // The theme's sheet 94 by its name: the enumeration has no key for it.
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("EditableItemDialog")});
    dpiHelper.setInitSize(this, QSize(400, 190));

    auto *row = new QHBoxLayout;
    edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("propertyEditItemEdit"));
    edit->setText(text);
    row->addWidget(edit, 0, Qt::AlignVCenter);
    if (browse) {
        auto *button = new QPushButton(LookupText("Browse"));
        button->setObjectName(QStringLiteral("propertyEditItemBrowser"));
        button->setProperty("themeID", "settingsButtons");
        row->addWidget(button, 0, Qt::AlignVCenter);
        connect(button, &QPushButton::clicked, this, &EditableItemDialog::BrowseClicked);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setCenterButtons(true);
    TVCDialogButtonBox::updateStandardButtonsStyle(buttons);
    for (QAbstractButton *button : buttons->buttons())
        dpiHelper.setFixedSize(button, QSize(128, 40));
    buttons->button(QDialogButtonBox::Ok)->setText(LookupText("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(LookupText("Cancel"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("propertyEditItemButtonBoxCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &EditableItemDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EditableItemDialog::reject);

    auto *layout = new QVBoxLayout;
    layout->addLayout(row);
    layout->addWidget(buttons);
    content()->setLayout(layout);
}

QString EditableItemDialog::GetText() const
{
    return edit->text();
}

void EditableItemDialog::BrowseClicked()
{
    QString start = QFileInfo(edit->text()).absoluteDir().path();
    if (edit->text().isEmpty() || start.isEmpty())
        start = defaultPath;
    const QString path = QFileDialog::getOpenFileName(this, LookupText("Browse"), start, filter);
    if (!path.isEmpty())
        edit->setText(path);
}
