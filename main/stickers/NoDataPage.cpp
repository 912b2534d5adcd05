/*
 * Builds a page with icon, text and retry button in a column, and keeps the page type only as the
 * icon's "pageType" property. SetPageType writes that property and switches the button, and
 * pageType reads it back. A click on the button leaves the page as retryClicked; the page itself
 * neither reloads nor hides.
 */
#include "NoDataPage.h"

#include "TVCApplication.h"
#include "frontkit.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NoDataPage::NoDataPage(QWidget *parent) : QFrame(parent)
{
    setCursor(Qt::ArrowCursor);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // This spacer and its twin below the button share the spare height, which keeps the column
    // centred above the bottom label.
    column->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("iconNoData"));
    text = new QLabel(this);
    text->setObjectName(QStringLiteral("textNoData"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    retry = new QPushButton(TVCApplication::LocaleText("Retry"), this);
    retry->setObjectName(QStringLiteral("networkErrorRetryBtn"));
    retry->setFocusPolicy(Qt::NoFocus);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    outer->addLayout(column);
    auto *bottom = new QLabel(this);
    bottom->setObjectName(QStringLiteral("noDataPageBottomSpace"));
    outer->addWidget(bottom, 0, Qt::AlignHCenter);
    connect(retry, &QPushButton::clicked, this, &NoDataPage::retryClicked);
    // Has to come after icon and retry exist, because it uses both.
    SetPageType(NoData);
}

void NoDataPage::SetPageType(int type)
{
    tvc_flush_style(icon, "pageType", type);
    if (type == NoData)
        retry->hide();
    else if (type == NetworkError)
        retry->show();
}

void NoDataPage::setNoDataTipText(const QString &value)
{
    text->setText(value);
}

QString NoDataPage::noDataTipText() const
{
    return text->text();
}

int NoDataPage::pageType() const
{
    return icon->property("pageType").toInt();
}

bool NoDataPage::retryVisible() const
{
    // isHidden reads the button's own flag, so the answer holds even while the whole page is
    // hidden; isVisible would then be false.
    return !retry->isHidden();
}
