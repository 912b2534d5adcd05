/*
 * Shows one suggested resolution for a channel as a row: platform icon, resolution with an apply
 * button, and a bulleted description. The constructor builds the empty row and setItemInfo fills
 * it from a map. The choice travels as a string in the button's "link" property, which a click
 * reads back and emits through sigResolutionSelected, so the item itself applies nothing.
 */
#include "ResolutionGuideItem.h"

#include "channel-platform-names.h"
#include "ComplexHeaderIcon.h"
#include "ResolutionGuidePage.h"
#include "frontkit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kRtmpBadge[] = ":/images/ic-rtmp-small.svg";

} // namespace

ResolutionGuideItem::ResolutionGuideItem(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *iconFrame = new QFrame(this);
    iconFrame->setObjectName(QStringLiteral("IconFrame"));
    auto *iconLayout = new QHBoxLayout(iconFrame);
    m_icon = new ComplexHeaderIcon(iconFrame);
    m_icon->setObjectName(QStringLiteral("PlatformIcon"));
    m_icon->setFixedSize(40, 40);
    iconLayout->addWidget(m_icon, 0, Qt::AlignCenter);
    layout->addWidget(iconFrame);

    auto *middle = new QFrame(this);
    middle->setObjectName(QStringLiteral("MiddleFrame"));
    auto *middleLayout = new QVBoxLayout(middle);
    m_resolution = new QLabel(middle);
    m_resolution->setObjectName(QStringLiteral("ResolutionLabel"));
    m_resolution->setTextFormat(Qt::PlainText);
    m_apply = new QPushButton(middle);
    m_apply->setObjectName(QStringLiteral("ResolutionApplyBtn"));
    m_apply->setFlat(true);
    middleLayout->addWidget(m_resolution);
    middleLayout->addWidget(m_apply, 0, Qt::AlignLeft);
    // Takes up the spare height, keeping the resolution and its button at the top.
    middleLayout->addStretch(1);
    layout->addWidget(middle);

    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("DescriptionLabel"));
    m_description->setWordWrap(true);
    m_description->setTextFormat(Qt::RichText);
    // The stretch factor gives the description the width left over by the icon and the button
    // column.
    layout->addWidget(m_description, 1);

    m_apply->setText(tr("ResolutionGuide.Apply"));
    connect(m_apply, &QPushButton::clicked, this, &ResolutionGuideItem::onApplyButtonClicked);
}

void ResolutionGuideItem::setItemInfo(const QVariantMap &entry)
{
    const QString name = entry.value(QStringLiteral("channel_name")).toString();
    m_icon->setMainPixmap(ChannelData::getPlatformImageFromName(name, QString(), QStringLiteral(".*profile")),
                          QSize(34, 34));
    // An entry without data_type counts as 1; only 3 adds the badge.
    const int dataType = entry.contains(QStringLiteral("data_type"))
                             ? entry.value(QStringLiteral("data_type")).toInt()
                             : 1;
    if (dataType == 3)
        m_icon->setPlatformPixmap(QString::fromLatin1(kRtmpBadge), QSize(18, 18));

    const QString resolution = entry.value(QStringLiteral("PreferResolution")).toString();
    m_resolution->setText(resolution);
    // Joins name and resolution with a colon, so "abc" and "r" give "abc:r". Receivers of the
    // signal get this exact form.
    m_apply->setProperty("link", QString(name + QLatin1Char(':') + resolution));
    // A resolution that cannot be applied gets no active button.
    m_apply->setEnabled(ResolutionGuidePage::parseResolution(resolution).isValid());

    // The description map is looked up by upper-case language code. A language it lacks yields an
    // empty text and so a table without rows.
    const QString language = tvc_get_current_language_short_str().toUpper();
    const QVariantMap descriptions = entry.value(QStringLiteral("AllResolutionDecription")).toMap();
    m_description->setText(descriptionHtml(descriptions.value(language).toString()));
}

// Turns each non-empty line into a table row with a bullet. The label renders rich text, so the
// lines are escaped to show markup characters literally: "A", a blank line and "B<C" give two
// rows, the second holding "B&lt;C".
QString ResolutionGuideItem::descriptionHtml(const QString &text)
{
    QString rows;
    for (const QString &point : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows += QStringLiteral("<tr><th style=\" padding-top:4px; color:#666666; font-size:10px; \">&bull;</th>"
                               "<td style=\"  padding-left:5px; font-weight:normal; line-height:18px;color:#bababa; \">%1</td></tr>")
                    .arg(point.toHtmlEscaped());
    return QStringLiteral("<table >%1</table>").arg(rows);
}

void ResolutionGuideItem::changeEvent(QEvent *event)
{
    // Only the button's text comes from tr(). The description keeps the language chosen in
    // setItemInfo until that runs again.
    if (event->type() == QEvent::LanguageChange)
        m_apply->setText(tr("ResolutionGuide.Apply"));
    QFrame::changeEvent(event);
}

// Sends whatever setItemInfo stored last, so refilling the row also changes what the button
// selects.
void ResolutionGuideItem::onApplyButtonClicked()
{
    emit sigResolutionSelected(m_apply->property("link").toString());
}
