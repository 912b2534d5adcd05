#include "AddToListDialog.h"

#include "TVCLabel.h"
#include "TVCPropertiesView.h"

#include "TVCComboBox.h"
#include "obs-ext.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

AddToListDialog::AddToListDialog(QWidget *parent, OBSSource source, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper)
{
    // The theme's sheet 129 by its name: that index is another window's key in the enumeration.
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("AddToListDialog")});
    dpiHelper.setFixedSize(this, QSize(450, 250));

    auto *layout = new QVBoxLayout;
    layout->setAlignment(Qt::AlignCenter);
    auto *first = new QHBoxLayout;
    first->setContentsMargins(30, 10, 30, 10);
    first->setSpacing(20);
    combo = new TVCComboBox;
    first->addWidget(combo);

    OBSDataAutoRelease query = obs_data_create();
    obs_data_set_string(query, "method", "activation_app");
    obs_source_get_private_data(source, query.Get());
    OBSDataArrayAutoRelease apps = obs_data_get_array(query, "get_activation_app");
    const size_t count = obs_data_array_count(apps);
    for (size_t i = 0; i < count; i++) {
        OBSDataAutoRelease app = obs_data_array_item(apps, i);
        combo->addItem(QIcon(), QString::fromUtf8(obs_data_get_string(app, "name")),
                       QString::fromUtf8(obs_data_get_string(app, "value")));
    }
    combo->setEnabled(count > 0);

    auto *second = new QHBoxLayout;
    second->setContentsMargins(30, 10, 30, 10);
    second->setSpacing(20);
    auto *ok = new TVCPushButton(LookupText("OK"));
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setFixedWidth(150);
    ok->setEnabled(count > 0);
    connect(ok, &QPushButton::clicked, this, &AddToListDialog::accept);
    auto *cancel = new QPushButton(LookupText("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFixedWidth(150);
    connect(cancel, &QPushButton::clicked, this, &AddToListDialog::reject);
    second->addWidget(ok);
    second->addStretch();
    second->addWidget(cancel);

    layout->addLayout(first);
    layout->addLayout(second);
    content()->setLayout(layout);
}
