/*
 * Builds one song row in code and keeps its look in step with two inputs: the user's clicks and
 * the playback state of the song being auditioned. A click is logged and passed on as a signal
 * carrying the row itself, so the receiver reads the title, cut and URLs from the row. Playback
 * arrives as a URL with a state, and a row that has no cut under that URL ignores it. The chosen
 * cut lives in m_song.duration_type, which both paths set through SetDurationType.
 */
#include "TVCBgmLibraryItem.h"

#include "TVCApplication.h"
#include "TVCBgmDataManager.h"
#include "TVCLoadingEvent.h"
#include "frontkit.h"
#include "tracelog.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char *kModule = "main/bgm";
// Object names and texts of the cut buttons, by duration type.
const char *const kDurationButtons[4] = {"fifteenButton", "thirtyButton", "sixtyButton", "fullButton"};
// The index is the duration type: 0 is 15 seconds, 1 is 30, 2 is 60 and 3 the full song. Both
// arrays, the button group ids and m_durationButtons share this order.
const char *const kDurationTexts[4] = {"Bgm.library.15s", "Bgm.library.30s", "Bgm.library.60s", "Bgm.library.full"};

// Qt does not re-evaluate stylesheet rules on a dynamic property when its value changes, so the
// style is flushed after the value is set; the other order would restyle with the old value.
void setFlag(QWidget *widget, const char *property, const QVariant &value)
{
    widget->setProperty(property, value);
    tvc_flush_style(widget);
}

} // namespace

TVCBgmLibraryItem::TVCBgmLibraryItem(const TVCBgmItemData &song, QWidget *parent) : QFrame(parent), m_song(song)
{
    // The row's signals carry this pointer type, and a queued connection can copy an argument only
    // if its type is registered.
    qRegisterMetaType<TVCBgmLibraryItem *>("TVCBgmLibraryItem*");
    setObjectName(QStringLiteral("TVCBgmLibraryItem"));
    setProperty("status", QStringLiteral("normal"));

    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(20);
    row->setContentsMargins(29, 0, 30, 0);

    auto *listen = new QHBoxLayout();
    listen->setObjectName(QStringLiteral("horizontalLayout_3"));
    listen->setContentsMargins(0, 0, 0, 0);
    m_listenBtn = new QPushButton(this);
    m_listenBtn->setObjectName(QStringLiteral("listenBtn"));
    m_listenBtn->setProperty("play", false);
    m_loadingBtn = new QLabel(this);
    m_loadingBtn->setObjectName(QStringLiteral("loadingBtn"));
    listen->addWidget(m_listenBtn);
    listen->addWidget(m_loadingBtn);
    row->addLayout(listen);

    auto *texts = new QVBoxLayout();
    texts->setObjectName(QStringLiteral("verticalLayout"));
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addStretch();
    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    // Elided to its width, never widened by the title.
    m_nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_nameLabel);
    auto *line = new QHBoxLayout();
    line->setObjectName(QStringLiteral("horizontalLayout"));
    line->setSpacing(5);
    m_producerLabel = new QLabel(this);
    m_producerLabel->setObjectName(QStringLiteral("itemProducerLabel"));
    m_pointLabel = new QLabel(QStringLiteral("."), this);
    m_pointLabel->setObjectName(QStringLiteral("itemPointLabel"));
    m_pointLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_durationLabel = new QLabel(this);
    m_durationLabel->setObjectName(QStringLiteral("itemDurationLabel"));
    for (QLabel *label : {m_producerLabel, m_pointLabel, m_durationLabel}) {
        label->setStyleSheet(QStringLiteral("background:transparent;"));
        line->addWidget(label);
    }
    line->addStretch();
    texts->addLayout(line);
    texts->addStretch();
    row->addLayout(texts, 1);

    auto *cuts = new QHBoxLayout();
    cuts->setObjectName(QStringLiteral("horizontalLayout_4"));
    cuts->setSpacing(14);
    cuts->setContentsMargins(10, 0, 10, 0);
    m_buttonGroup = new QButtonGroup(this);
    m_buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    m_buttonGroup->setExclusive(true);
    for (int type = 0; type < 4; ++type) {
        auto *button = new QPushButton(TVCApplication::LocaleText(kDurationTexts[type]), this);
        button->setObjectName(QString::fromLatin1(kDurationButtons[type]));
        button->setCheckable(true);
        button->setProperty("selected", false);
        // The id is the duration type. The group is exclusive, so checking one cut unchecks the
        // previous one.
        m_buttonGroup->addButton(button, type);
        cuts->addWidget(button);
        m_durationButtons[type] = button;
    }
    row->addLayout(cuts);

    auto *add = new QHBoxLayout();
    add->setObjectName(QStringLiteral("horizontalLayout_5"));
    add->setContentsMargins(0, 0, 0, 0);
    m_checkBtn = new QPushButton(this);
    m_checkBtn->setObjectName(QStringLiteral("checkBtn"));
    m_addBtn = new QPushButton(this);
    m_addBtn->setObjectName(QStringLiteral("addBtn"));
    add->addWidget(m_checkBtn);
    add->addWidget(m_addBtn);
    row->addLayout(add);

    m_spinner = new TVCLoadingEvent(this);
    m_nameLabel->setText(m_song.title);
    m_nameLabel->installEventFilter(this);
    m_producerLabel->setText(m_song.producer);
    m_durationButtons[3]->setChecked(true);
    m_loadingBtn->hide();
    m_checkBtn->hide();
    m_listenBtn->setToolTip(TVCApplication::LocaleText("Bgm.library.preview.on"));
    SetDurationType(m_song.duration_type);
    InitDurationButtons();

    connect(m_listenBtn, &QPushButton::clicked, this, &TVCBgmLibraryItem::on_listenBtn_clicked);
    connect(m_checkBtn, &QPushButton::clicked, this, &TVCBgmLibraryItem::on_checkBtn_clicked);
    connect(m_addBtn, &QPushButton::clicked, this, &TVCBgmLibraryItem::on_addBtn_clicked);
    connect(m_durationButtons[0], &QPushButton::clicked, this, &TVCBgmLibraryItem::on_fifteenButton_clicked);
    connect(m_durationButtons[1], &QPushButton::clicked, this, &TVCBgmLibraryItem::on_thirtyButton_clicked);
    connect(m_durationButtons[2], &QPushButton::clicked, this, &TVCBgmLibraryItem::on_sixtyButton_clicked);
    connect(m_durationButtons[3], &QPushButton::clicked, this, &TVCBgmLibraryItem::on_fullButton_clicked);
}

// The button of a cut without a URL is hidden, not left out, so the index in m_durationButtons
// still equals the type.
void TVCBgmLibraryItem::InitDurationButtons()
{
    for (int type = 0; type < 4; ++type)
        m_durationButtons[type]->setVisible(!m_song.GetUrl(type).isEmpty());
}

// Gives null for a type outside 0 to 3, so a caller can pass the -1 of a failed lookup straight
// in.
QPushButton *TVCBgmLibraryItem::DurationButton(int type) const
{
    return type >= 0 && type < 4 ? m_durationButtons[type] : nullptr;
}

void TVCBgmLibraryItem::SetAdded(bool added)
{
    m_added = added;
    m_addBtn->setVisible(!added);
    m_checkBtn->setVisible(added);
}

// A cut the catalogue lacks has an empty URL, so an empty argument is refused before the lookup.
bool TVCBgmLibraryItem::HasUrl(const QString &url) const
{
    return !url.isEmpty() && m_song.UrlDurationTypes().contains(url);
}

void TVCBgmLibraryItem::MarkInPlayList(const QString &url)
{
    // A URL that is not among the song's cuts gives -1, then a null button, and nothing is marked.
    // The flag is separate from the checked state, so several cuts of one song can be marked at
    // once.
    if (QPushButton *button = DurationButton(m_song.UrlDurationTypes().value(url, -1)))
        setFlag(button, "selected", true);
}

// Changes the cut and the length shown for it together. It emits nothing, so a playback update can
// call it without being reported as the user's choice.
void TVCBgmLibraryItem::SetDurationType(int type)
{
    m_song.duration_type = type;
    m_durationLabel->setText(TVCBgmDataManager::FormatDuration(m_song.GetDuration(type)));
}

// ---- clicks

void TVCBgmLibraryItem::on_listenBtn_clicked()
{
    tvc_ui_step(false, kModule, QStringLiteral("[%1] listen Button").arg(m_song.title).toUtf8().constData(), "Click",
                __FILE__, __LINE__);
    emit ListenButtonClickedSignal(this);
}

void TVCBgmLibraryItem::on_addBtn_clicked()
{
    tvc_ui_step(false, kModule, QStringLiteral("[%1] add Button").arg(m_song.title).toUtf8().constData(), "Click",
                __FILE__, __LINE__);
    emit AddButtonClickedSignal(this);
}

void TVCBgmLibraryItem::on_checkBtn_clicked()
{
    tvc_ui_step(false, kModule, QStringLiteral("[%1] checked Button").arg(m_song.title).toUtf8().constData(),
                "Click", __FILE__, __LINE__);
    emit CheckedButtonClickedSignal(this);
}

void TVCBgmLibraryItem::ChooseDuration(int type, const char *step)
{
    tvc_ui_step(false, kModule, QStringLiteral("[%1] %2").arg(m_song.title, QLatin1String(step)).toUtf8().constData(),
                "Click", __FILE__, __LINE__);
    // The type is stored before the signal goes out, because the receiver reads the chosen cut
    // from the row.
    SetDurationType(type);
    emit DurationTypeChangeSignal(this);
}

void TVCBgmLibraryItem::on_fifteenButton_clicked(bool)
{
    ChooseDuration(0, "Fifteen sec Button");
}

void TVCBgmLibraryItem::on_thirtyButton_clicked(bool)
{
    ChooseDuration(1, "Thirty sec Button");
}

void TVCBgmLibraryItem::on_sixtyButton_clicked(bool)
{
    ChooseDuration(2, "Sixty sec Button");
}

void TVCBgmLibraryItem::on_fullButton_clicked(bool)
{
    ChooseDuration(3, "full sec Button");
}

// ---- audition state

void TVCBgmLibraryItem::SetLabelsSelected(bool selected)
{
    for (QLabel *label : {m_nameLabel, m_pointLabel, m_producerLabel, m_durationLabel})
        setFlag(label, "selected", selected);
}

// PLAYING gives the listen button its playing look, the idle and error states restore it, and
// OPENING swaps it for the spinner. The row also follows the cut being played: if the URL of type
// 1 starts, the 30-second button is checked and that cut's length is shown, whatever was chosen
// before.
void TVCBgmLibraryItem::onMediaStateChanged(QString url, obs_media_state state)
{
    if (!HasUrl(url))
        return;
    const int type = m_song.UrlDurationTypes().value(url);
    switch (state) {
    case OBS_MEDIA_STATE_NONE:
    case OBS_MEDIA_STATE_STOPPED:
    case OBS_MEDIA_STATE_ENDED:
    case OBS_MEDIA_STATE_ERROR:
    case OBS_MEDIA_STATE_PLAYING: {
        const bool playing = state == OBS_MEDIA_STATE_PLAYING;
        m_loadingBtn->hide();
        m_listenBtn->show();
        m_listenBtn->setToolTip(TVCApplication::LocaleText(playing ? "Bgm.library.preview.off" : "Bgm.library.preview.on"));
        setFlag(m_listenBtn, "play", playing);
        SetLabelsSelected(playing);
        m_spinner->stopLoadingTimer();
        break;
    }
    case OBS_MEDIA_STATE_OPENING:
        m_loadingBtn->show();
        m_listenBtn->hide();
        m_spinner->startLoadingTimer(m_loadingBtn, 100);
        break;
    // States such as PAUSED and BUFFERING end here, so the buttons and the chosen cut stay as they
    // were.
    default:
        return;
    }
    // setChecked raises no clicked signal, so following the player does not run ChooseDuration and
    // start another audition.
    if (QPushButton *button = DurationButton(type))
        button->setChecked(true);
    SetDurationType(type);
}

// ---- title eliding and hover

bool TVCBgmLibraryItem::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the label has handled the event, so the new text waits until control
    // is back in the event loop. With the row as context, a pending call is dropped if the row is
    // destroyed first.
    if (watched == m_nameLabel && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &TVCBgmLibraryItem::ElideTitle);
    return QFrame::eventFilter(watched, event);
}

// Measures the title kept in m_song, not the label's text, so a shortened title can grow back. A
// 300-pixel title in a 200-pixel label is elided to 200; once the label is 320 wide, the full
// title returns.
void TVCBgmLibraryItem::ElideTitle()
{
    const QFontMetrics metrics(m_nameLabel->font());
    const int width = m_nameLabel->width();
    m_nameLabel->setText(metrics.horizontalAdvance(m_song.title) > width
                             ? metrics.elidedText(m_song.title, Qt::ElideRight, width)
                             : m_song.title);
}

void TVCBgmLibraryItem::enterEvent(QEvent *event)
{
    // Moving on to a child button sends the row no leave event, so the hover look holds across the
    // whole row.
    setFlag(this, "status", QStringLiteral("hover"));
    QFrame::enterEvent(event);
}

void TVCBgmLibraryItem::leaveEvent(QEvent *event)
{
    setFlag(this, "status", QStringLiteral("normal"));
    QFrame::leaveEvent(event);
}
