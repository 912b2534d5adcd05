/*
 * Lets the user pick a source type from two scrolling columns while a side panel describes the
 * current pick. buildItems asks the catalogue for the offered types, and addItem turns them into
 * checkable buttons in one exclusive group, which is the single record of the selection. A click
 * goes through sourceItemChanged, which enables OK and has updateDescription load the texts and
 * the picture or animation. A scale change resizes the icons, then the columns, then the
 * description. GetSelectSourceId reads the chosen id back from the group.
 */
#include "TVCAddSourceView.h"

#include "SourceErrorTips.h"

#include "SourceTypeList.h"
#include "TVCAddSourceItem.h"
#include "TVCApplication.h"
#include "frontkit.h"

#include <tracelog.h>

#include <obs.h>

#include <QButtonGroup>
#include <QFile>
#include <QHash>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char *kMonitorId = "talvo_monitor_capture";
constexpr const char *kRegionId = "talvo_region_source";
// Positive ids cannot clash with the other entries: QButtonGroup hands out negative ids, from -2
// down, to buttons added with -1.
constexpr int kMonitorButtonId = 5;
constexpr int kRegionButtonId = 6;
// Both capture items move to this index of the first column.
constexpr int kCapturePlace = 5;

QString displayName(const QString &id)
{
    return QString::fromUtf8(obs_source_get_display_name(id.toUtf8().constData()));
}

// Builds one titled column and hands its scroll area and entry layout back through area and items,
// which buildItems and updateMargins work on later.
QFrame *column(QWidget *parent, const char *frameName, const char *titleName, const QString &title,
               const char *areaName, const char *contentName, const char *layoutName, QScrollArea *&area,
               QVBoxLayout *&items)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromUtf8(frameName));
    auto *layout = new QVBoxLayout(frame);
    auto *label = new QLabel(title, frame);
    label->setObjectName(QString::fromUtf8(titleName));
    area = new QScrollArea(frame);
    area->setObjectName(QString::fromUtf8(areaName));
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(QString::fromUtf8(contentName));
    items = new QVBoxLayout(content);
    items->setObjectName(QString::fromUtf8(layoutName));
    items->setSpacing(0);
    // The scroll area takes ownership of content, which has no parent until here. The content's
    // layout has to be set before this call, or the content would not show.
    area->setWidget(content);
    layout->addWidget(label);
    layout->addWidget(area, 1);
    return frame;
}

} // namespace

TVCAddSourceView::TVCAddSourceView(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setWindowState(windowState() | Qt::WindowActive);
    setWindowTitle(TVCApplication::LocaleText("sourceMenu.view.title"));

    auto *columns = new QHBoxLayout;
    columns->addWidget(column(content(), "frame_baseSource", "label_baseTitle",
                              TVCApplication::LocaleText("sourceMenu.base.title"), "scrollArea", "content_baseSource",
                              "verticalLayout_baseSource", m_baseArea, m_baseItems));
    columns->addWidget(column(content(), "frame_talvoSource", "label_talvoTitle",
                              TVCApplication::LocaleText("sourceMenu.talvo.title"), "scrollArea_2", "content_talvoSource",
                              "verticalLayout_talvoSource", m_talvoArea, m_talvoItems));

    auto *desc = new QFrame(content());
    desc->setObjectName(QStringLiteral("frame_desc"));
    auto *descLayout = new QVBoxLayout(desc);
    m_descTitle = new QLabel(desc);
    m_descTitle->setObjectName(QStringLiteral("label_descTitle"));
    m_descContent = new QLabel(desc);
    m_descContent->setObjectName(QStringLiteral("label_descContent"));
    m_descContent->setWordWrap(true);
    m_descPic = new QLabel(desc);
    m_descPic->setObjectName(QStringLiteral("label_descPic"));
    m_descGif = new QLabel(desc);
    m_descGif->setObjectName(QStringLiteral("label_descGif"));
    m_movie = new QMovie(this);
    m_movie->setCacheMode(QMovie::CacheAll);
    m_descGif->setMovie(m_movie);
    descLayout->addWidget(m_descTitle);
    descLayout->addWidget(m_descContent);
    descLayout->addWidget(m_descPic, 0, Qt::AlignCenter);
    descLayout->addWidget(m_descGif, 0, Qt::AlignCenter);
    descLayout->addStretch(1);
    columns->addWidget(desc, 1);

    auto *buttonBox = new QFrame(content());
    buttonBox->setObjectName(QStringLiteral("frame_buttonBox"));
    m_ok = new QPushButton(TVCApplication::LocaleText("OK"), buttonBox);
    m_ok->setObjectName(QStringLiteral("buttonOK"));
    m_ok->setProperty("useFor", QStringLiteral("Ok"));
    // OK stays disabled until a first click picks an entry. A click cannot clear the checked
    // button of an exclusive group, so nothing has to disable OK again.
    m_ok->setEnabled(false);
    auto *cancel = new QPushButton(TVCApplication::LocaleText("cancel"), buttonBox);
    cancel->setObjectName(QStringLiteral("buttonCancel"));
    cancel->setProperty("useFor", QStringLiteral("Cancel"));
    auto *buttons = new QHBoxLayout(buttonBox);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(content());
    layout->addLayout(columns, 1);
    layout->addWidget(buttonBox);

    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    connect(m_group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &TVCAddSourceView::sourceItemChanged);
    connect(m_ok, &QPushButton::clicked, this, &TVCAddSourceView::okHandler);
    connect(cancel, &QPushButton::clicked, this, [this] {
        tvc_ui_step(false, "AddSourceView", "add source view click cancel button.", "Click", __FILE__, __LINE__);
        reject();
    });

    buildItems();

    const QString language = tvc_get_current_language_short_str();
    // Animation files are looked up with a _ko or _en suffix, so every language but Korean uses
    // the English ones.
    m_language = language == QLatin1String("ko") ? language : QStringLiteral("en");

    // Registered after the entries and m_language are set, because the callback needs both. The
    // icons are resized first, as updateMargins measures size hints that depend on them.
    dpiHelper.notifyDpiChanged(this, [this](double dpi) {
        m_dpi = dpi;
        for (auto *item : findChildren<TVCAddSourceItem *>())
            item->setDpi(dpi);
        updateMargins();
        updateDescription();
    });
    updateDescription();
    resize(984, 588);
}

TVCAddSourceView::~TVCAddSourceView()
{
    m_movie->stop();
}

void TVCAddSourceView::buildItems()
{
    // With both capture ids passed as keys, the catalogue only flags them here instead of listing
    // them, so they are added once, and only when registered.
    QMap<QString, bool> specialIds{{QString::fromUtf8(kMonitorId), false}, {QString::fromUtf8(kRegionId), false}};
    QList<QStringList> groups;
    QStringList others;
    GetSourceTypeList(groups, others, specialIds);
    for (const QStringList &group : groups) {
        for (const QString &id : group) {
            if (id == QLatin1String("scene"))
                addItem(id, TVCApplication::LocaleText("Basic.Scene"), QStringLiteral("scene"));
            else
                addItem(id, displayName(id), SourceIconName(obs_source_get_icon_type(id.toUtf8().constData())));
        }
    }
    for (const QString &id : others)
        addItem(id, displayName(id), QStringLiteral("plugin"));
    addItem(QStringLiteral("group"), TVCApplication::LocaleText("Group"), QStringLiteral("group"));
    int buttonId = kMonitorButtonId;
    // QMap walks its keys in sorted order, so the monitor id comes before the region id and they
    // get 5 and 6. If only one of them is registered it gets 5, whichever it is.
    for (auto it = specialIds.cbegin(); it != specialIds.cend(); ++it) {
        if (it.value())
            addItem(it.key(), displayName(it.key()),
                    SourceIconName(obs_source_get_icon_type(it.key().toUtf8().constData())), buttonId++);
    }

    // The capture items go to the sixth (and seventh) place of the first column.
    for (int id : {kRegionButtonId, kMonitorButtonId}) {
        // Region is placed first, then monitor goes in at the same index and pushes it down: with
        // five or more other entries monitor ends at index 5 and region at 6. The index is capped
        // by the count left after the removal, so in a shorter column they land at the end.
        if (QAbstractButton *button = m_group->button(id)) {
            m_baseItems->removeWidget(button);
            m_baseItems->insertWidget(qMin(kCapturePlace, m_baseItems->count()), button);
        }
    }
    m_baseItems->addItem(new QSpacerItem(0, 15, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_talvoItems->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void TVCAddSourceView::addItem(const QString &id, const QString &text, const QString &iconKey, int buttonId)
{
    // An empty display name falls back to the id, so the entry is not blank. The item gets its
    // parent when addWidget puts it in a column; the button group does not own it.
    auto *item = new TVCAddSourceItem(id, text.isEmpty() ? id : text, iconKey);
    m_group->addButton(item, buttonId);
    const bool special = id == QLatin1String(kMonitorId) || id == QLatin1String(kRegionId);
    // The second column takes dshow_input and ids with "talvo" anywhere in them, except the two
    // capture ids, which stay in the first.
    const bool own = id == QLatin1String("dshow_input") || (id.contains(QLatin1String("talvo")) && !special);
    (own ? m_talvoItems : m_baseItems)->addWidget(item);
    item->setScrollArea(own ? m_talvoArea : m_baseArea);
}

QString TVCAddSourceView::GetSelectSourceId() const
{
    auto *checked = qobject_cast<TVCAddSourceItem *>(m_group->checkedButton());
    return checked ? checked->sourceId() : QString();
}

void TVCAddSourceView::updateMargins()
{
    const std::pair<QVBoxLayout *, QScrollArea *> columns[] = {{m_baseItems, m_baseArea}, {m_talvoItems, m_talvoArea}};
    for (const auto &[items, area] : columns) {
        // At scale 1.5 the left margin is 16 and the right one 19, or 6 once the scroll bar shows
        // and takes up room itself.
        const int right = int((area->verticalScrollBar()->isVisible() ? 4 : 13) * m_dpi);
        items->setContentsMargins(int(11 * m_dpi), 0, right, 0);
        // A column is as wide as its widest entry, with room for its scroll bar: the names show
        // whole (the column does not scroll sideways).
        int widest = 0;
        for (int i = 0; i < items->count(); ++i)
            if (QWidget *entry = items->itemAt(i)->widget())
                widest = std::max(widest, entry->sizeHint().width());
        // The 24 is the left margin of 11 plus the larger right margin of 13, so the reserved
        // width holds with or without a visible scroll bar.
        if (widest > 0)
            area->setMinimumWidth(widest + int(24 * m_dpi) + area->verticalScrollBar()->sizeHint().width()
                                  + 2 * area->frameWidth());
    }
}

void TVCAddSourceView::updateDescription()
{
    // Stopped before anything else, so the movie neither runs on behind a still picture nor plays
    // while its file is being changed.
    m_movie->stop();
    auto *item = qobject_cast<TVCAddSourceItem *>(m_group->checkedButton());
    QString key = QStringLiteral("default");
    QString title;
    int kind = 0;
    if (!item) {
        title = tr(QStringLiteral("sourceMenu.%1.item.title").arg(key).toUtf8().constData());
    } else {
        title = item->displayName();
        key = item->iconKey();
        kind = GetSourceTypeAnimationKind(item->sourceId());
        if (key == QLatin1String("monitor")) {
            if (item->sourceId() == QLatin1String(kMonitorId))
                key = QStringLiteral("%1Full").arg(key);
            else if (item->sourceId() == QLatin1String(kRegionId))
                key = QStringLiteral("%1Part").arg(key);
            // Moves a bracketed ending to its own line: "Capture (Full)" becomes "Capture ", a
            // line break and "(Full)". With several opening brackets, only the text after the last
            // one is kept behind the break.
            const int open = title.indexOf(QLatin1Char('('));
            if (open >= 0)
                title = title.left(open) + QStringLiteral("\r\n(") + title.mid(title.lastIndexOf(QLatin1Char('(')) + 1);
        }
    }
    m_descTitle->setText(title);
    // The key is put together at run time, so the translations must hold these exact names; tr
    // returns the key itself when one is missing.
    m_descContent->setText(tr(QStringLiteral("sourceMenu.%1.item.desc").arg(key).toUtf8().constData()));

    const QString still = QStringLiteral(":/images/add-source-view/ic-addsource-%1.%2");
    if (kind == 0) {
        m_descGif->hide();
        m_descPic->show();
        // These two keys load PNG bitmaps, stretched to the exact size; the others name SVG files,
        // which QIcon renders at the wanted size. A bitmap that fails to load clears the label
        // instead of being scaled.
        if (key == QLatin1String("bgm") || key == QLatin1String("default")) {
            const QSize size = key == QLatin1String("bgm") ? QSize(250, 71) : QSize(100, 100);
            const QPixmap picture(still.arg(key, QStringLiteral("png")));
            m_descPic->setPixmap(picture.isNull() ? QPixmap()
                                                  : picture.scaled(TVCDpiHelper::calculate(m_dpi, size),
                                                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        } else {
            m_descPic->setPixmap(
                QIcon(still.arg(key, QStringLiteral("svg"))).pixmap(TVCDpiHelper::calculate(m_dpi, QSize(100, 100))));
        }
        return;
    }
    m_descPic->hide();
    m_descGif->show();
    const bool giphy = key == QLatin1String("giphy");
    const QString extension = giphy ? QStringLiteral("gif") : QStringLiteral("png");
    const QString localised = QStringLiteral(":/images/add-source-view/%1_%2.%3").arg(key, m_language, extension);
    const QString fallback = QStringLiteral(":/images/add-source-view/%1.%2").arg(key, extension);
    m_movie->setFileName(QFile::exists(localised) ? localised : fallback);
    // The animations other than "giphy" end in .png, so the format is named outright to have them
    // read as animations and not as still images.
    m_movie->setFormat(giphy ? QByteArray("GIF") : QByteArray("APNG"));
    m_movie->setScaledSize(TVCDpiHelper::calculate(m_dpi, giphy ? QSize(145, 140) : QSize(280, 140)));
    m_movie->start();
}

void TVCAddSourceView::sourceItemChanged(QAbstractButton *button)
{
    m_ok->setEnabled(true);
    auto *item = qobject_cast<TVCAddSourceItem *>(button);
    if (item && item->scrollArea())
        item->scrollArea()->ensureWidgetVisible(item, 50, 50);
    // The temporary UTF-8 buffer lives until the end of the full expression, so its pointer stays
    // valid during the call.
    tvc_ui_step(false, "AddSourceView", item ? item->displayName().toUtf8().constData() : "", "Click", __FILE__,
                __LINE__);
    updateDescription();
}

void TVCAddSourceView::okHandler()
{
    tvc_ui_step(false, "AddSourceView", "add source view click ok button.", "Click", __FILE__, __LINE__);
    accept();
}
