/*
 * Shows a filter's looks as a strip of clickable thumbnails and remembers a strength for each
 * look. The two built-in looks are added first, then those of a catalogue file, which is
 * downloaded when it is not on disk; its missing LUT files are fetched before its missing
 * thumbnails. A press marks one image, reports its stored strength by signal and writes the LUT
 * path into the filter. Strengths live in the "color_filter" array of the filter's private
 * settings, keyed by LUT file name. Network replies reach the view through OnMainThread, so the
 * image list and the layout are changed on the main thread.
 */
#include "TVCColorFilterView.h"

#include "TVCDpiHelper.h"
#include "TVCResourceManager.h"
#include "app-state.h"
#include "frontkit.h"
#include "libnetclient.h"
#include "live-objects.h"
#include "platform-helpers.h"
#include "tracelog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

const char *kModule = "main/color-filter";
// The unfiltered state is a LUT file of its own: going back to it applies this file's path to the
// filter instead of clearing the path.
const QString kOriginal = QStringLiteral("original.png");
const QString kCatalogue = QStringLiteral("color_filter.json");
const QStringList kBuiltIn{QStringLiteral("original.png"), QStringLiteral("original_thumbnail.png"),
                           QStringLiteral("01_N1.png"), QStringLiteral("01_N1_thumbnail.png")};

// Only builds the request, with the reply body going to savePath. The caller adds its result
// handlers and sends it, either alone or in a batch.
tvc::http::Request download(const QString &url, const QString &savePath, const QObject *receiver)
{
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .url(QUrl(url))
        .forDownload(true)
        .saveFilePath(savePath)
        .receiver(receiver)
        .hmacKey(QByteArray());
    return request;
}

QString builtInSource(const QString &name)
{
    std::string path;
    GetDataFilePath(("color_filter/" + name).toUtf8().constData(), path);
    return QString::fromStdString(path);
}

} // namespace

// ---- thumbnails

TVCColorFilterImage::TVCColorFilterImage(const QString &itemId_, const QString &lutFileName_,
                                         const QString &shortTitle_, const QString &lutPath_,
                                         const QString &thumbnailPath_, QWidget *parent)
    : QPushButton(parent), itemId(itemId_), lutFileName(lutFileName_), lutPath(lutPath_),
      thumbnailPath(thumbnailPath_), shortTitle(shortTitle_)
{
    // Style sheet rules that select on a property, such as [clicked="true"], are matched when a
    // widget is polished. Setting the property alone would leave the old border, so the style is
    // taken off and put on again.
    connect(this, &TVCColorFilterImage::ClickedStateChanged, this, [this](bool state) {
        setProperty("clicked", state);
        style()->unpolish(this);
        style()->polish(this);
    });
}

// Setting the same state again emits nothing, so SelectImage can call this on the whole strip and
// only the images that change are restyled.
void TVCColorFilterImage::SetClicked(bool clicked_)
{
    if (clicked == clicked_) {
        return;
    }
    clicked = clicked_;
    emit ClickedStateChanged(clicked);
}

// Returns false when the path is empty or the file can't be decoded; the pixmap then stays as it
// was. AddColorFilterImage passes the result on, which lets a damaged thumbnail be downloaded
// again.
bool TVCColorFilterImage::LoadPixmap()
{
    if (thumbnailPath.isEmpty()) {
        return false;
    }
    const QByteArray name = QFileInfo(thumbnailPath).fileName().toUtf8();
    QImageReader reader(thumbnailPath);
    // The format is taken from the file's bytes, so a picture whose extension doesn't match its
    // content still loads.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "Can not read image[%s].", name.constData());
        return false;
    }
    QImage image;
    if (!reader.read(&image)) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "Load pixmap[%s] failed.", name.constData());
        return false;
    }
    // Scaled to the button's size at this moment, which is why resizeEvent loads the picture
    // again. In a 60 by 60 button a 120 by 80 picture becomes 60 by 40, and paintEvent fits it to
    // the button.
    pixmap = QPixmap::fromImage(image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    repaint();
    setObjectName(QStringLiteral("colorFilterLabel"));
    return true;
}

void TVCColorFilterImage::mousePressEvent(QMouseEvent *event)
{
    // The look is chosen when the button goes down, not on release. The signal goes out before the
    // base class handles the press.
    emit MousePressd(this);
    QPushButton::mousePressEvent(event);
}

void TVCColorFilterImage::resizeEvent(QResizeEvent *event)
{
    // The reload waits for the event loop, so it runs after this resize has been handled and reads
    // the final size. With this as context, the call is dropped if the image is deleted first.
    QTimer::singleShot(0, this, [this] { LoadPixmap(); });
    QPushButton::resizeEvent(event);
}

void TVCColorFilterImage::paintEvent(QPaintEvent *event)
{
    // The picture is painted first and the button over it, so the selection border of the style
    // sheet ends up on top. This relies on the sheet giving the button a transparent background.
    // Without a pixmap just the plain button is drawn.
    if (!pixmap.isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double dpi = TVCDpiHelper::getDpi(this);
        const double radius = TVCDpiHelper::calculate(dpi, 3.0);
        QPainterPath path;
        path.addRoundedRect(rect(), radius, radius);
        painter.setClipPath(path);
        painter.drawPixmap(rect(), pixmap.scaled(size(), Qt::IgnoreAspectRatio));
        // The original's picture carries no title. The test is for a name that contains
        // "original.png", not one that equals it.
        if (!lutFileName.contains(kOriginal)) {
            QFont font = painter.font();
            font.setWeight(75);
            font.setPixelSize(TVCDpiHelper::calculate(dpi, 11));
            painter.setFont(font);
            painter.setPen(QColor("#FFFFFF"));
            // Centres the title by its measured width: in a button 60 wide, a title of 20 starts
            // at 30 - 10 = 20. The vertical value is the text's baseline, not its top.
            const int textWidth = QFontMetrics(font).horizontalAdvance(shortTitle);
            painter.drawText(width() / 2 - textWidth / 2, TVCDpiHelper::calculate(dpi, 53), shortTitle);
        }
    }
    QPushButton::paintEvent(event);
}

// ---- the view

TVCColorFilterView::TVCColorFilterView(OBSSource filter_, QWidget *parent) : QFrame(parent), filter(filter_)
{
    // Qt must know these types by name before it can carry them as arguments of queued calls.
    qRegisterMetaType<DownloadInfo>("DownloadInfo");
    qRegisterMetaType<std::vector<DownloadInfo>>("std::vector<DownloadInfo>");
    folder = tvc_get_color_filter_dir_path();
    // Paths are built as folder + name and compared as plain strings, so the folder must end in a
    // slash unless it is empty.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }

    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("TVCColorFilterView"));
    }
    // The view is still hidden, so Qt holds the resize event back until it is shown. By then the
    // scroll buttons that resizeEvent moves have been created.
    resize(400, 317);
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout2"));
    outer->setSpacing(0);
    outer->setContentsMargins(30, 0, 30, 0);
    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    // Both bars are hidden but still work: the two scroll buttons and the reset move the strip
    // through the horizontal bar's value.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 340, 317);
    thumbnailLayout = new QHBoxLayout(contents);
    thumbnailLayout->setObjectName(QStringLiteral("horizontalLayout"));
    thumbnailLayout->setSpacing(10);
    thumbnailLayout->setContentsMargins(0, 0, 0, 0);
    thumbnailLayout->setAlignment(Qt::AlignLeft);
    // The contents get their layout before they are handed over, as QScrollArea requires. From
    // here the scroll area owns them.
    scrollArea->setWidget(contents);
    outer->addWidget(scrollArea);

    // Must come before any image is added, since AddColorFilterImage marks the image whose path
    // equals currentLutPath. Filling the strip is left to the event loop, so it starts once the
    // constructor has finished.
    ReadCurrentSettings();
    QTimer::singleShot(0, this, [this] { InitColorFilterImages(); });

    leftScrollBtn = new QPushButton(this);
    leftScrollBtn->setObjectName(QStringLiteral("leftScrollBtn"));
    rightScrollBtn = new QPushButton(this);
    rightScrollBtn->setObjectName(QStringLiteral("rightScrollBtn"));
    connect(leftScrollBtn, &QPushButton::clicked, this, &TVCColorFilterView::OnLeftScrollBtnClicked);
    connect(rightScrollBtn, &QPushButton::clicked, this, &TVCColorFilterView::OnRightScrollBtnClicked);
    TVCDpiHelper().notifyDpiChanged(this, [this](double dpi) { PlaceScrollButtons(dpi); });
    // The strip's own sizes; the window's sheet would paint every button over its picture.
    TVCDpiHelper().setStyleSheet(
        this, QStringLiteral("TVCColorFilterImage { min-width: /*hdpi*/60px; max-width: /*hdpi*/60px;"
                             " min-height: /*hdpi*/60px; max-height: /*hdpi*/60px; background: transparent;"
                             " border: /*hdpi*/2px solid transparent; border-radius: /*hdpi*/3px; padding: 0; }"
                             "TVCColorFilterImage[clicked=\"true\"] { border-color: #effc35; }"
                             "#leftScrollBtn, #rightScrollBtn { min-width: /*hdpi*/16px; max-width: /*hdpi*/16px;"
                             " min-height: /*hdpi*/32px; max-height: /*hdpi*/32px; padding: 0; }"));
}

TVCColorFilterView::~TVCColorFilterView() = default;

// Finds the LUT path and the strength by property type, not by name. If the filter had several
// path or integer properties, the last one of each type would win.
void TVCColorFilterView::ReadCurrentSettings()
{
    obs_properties_t *properties = obs_source_properties(filter);
    OBSDataAutoRelease settings = obs_source_get_settings(filter);
    for (obs_property_t *property = obs_properties_first(properties); property; obs_property_next(&property)) {
        const char *name = obs_property_name(property);
        if (obs_property_get_type(property) == OBS_PROPERTY_PATH) {
            currentLutPath = QString::fromUtf8(obs_data_get_string(settings, name));
        } else if (obs_property_get_type(property) == OBS_PROPERTY_INT) {
            currentStrength = int(obs_data_get_int(settings, name));
        }
    }
    // The settings are released by their wrapper, but the property list is a raw pointer and has
    // to be destroyed by hand. The name pointers taken from it are not used after this.
    obs_properties_destroy(properties);
}

void TVCColorFilterView::InitColorFilterImages()
{
    if (!QDir(folder).exists()) {
        if (QDir().mkpath(folder)) {
            tvc_info(false, kModule, __FILE__, __LINE__, 0, "Created color_filter dir success.");
        } else {
            tvc_info(false, kModule, __FILE__, __LINE__, 0, "Failed to crated color_filter dir.");
        }
    }
    // One missing file is enough to have all four copied again, so each LUT and its thumbnail come
    // from the same set.
    bool missing = false;
    for (const QString &name : kBuiltIn) {
        missing = missing || !QFileInfo::exists(folder + name);
    }
    if (missing) {
        for (const QString &name : kBuiltIn) {
            tvc_copy_file(builtInSource(name), folder + name, true, true);
        }
    }
    // The built-in looks take indexes 0 and 1, and catalogue looks start at 3. The index sets the
    // place in the strip and also tells whether a look is already there.
    AddColorFilterImage(0, QString(), kOriginal, QString(), folder + kOriginal, folder + "original_thumbnail.png");
    AddColorFilterImage(1, QString(), QStringLiteral("01_N1.png"), QStringLiteral("N1"), folder + "01_N1.png",
                        folder + "01_N1_thumbnail.png");
    CheckCatalogue();
}

// Runs at start and again after the catalogue has been downloaded. Images are added before the
// strengths are saved, because the save writes one entry for each image present at that time.
void TVCColorFilterView::CheckCatalogue()
{
    if (QFileInfo::exists(folder + kCatalogue)) {
        DownloadResourceAndThumbnail();
        SaveColorFilterValues();
        return;
    }
    tvc_warn(false, kModule, __FILE__, __LINE__, 0, "Failed to downlaod color filter json.");
    RequestCatalogue();
}

// Lets a network handler act on the view without touching it from its own thread. The view is
// checked when the queued call runs, not when it is posted, so fn gets a pointer it can use for
// the length of the call.
void TVCColorFilterView::OnMainThread(const tvc::GuardedPtr<TVCColorFilterView> &view,
                                      const std::function<void(TVCColorFilterView *)> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!tvc_object_is_valid(app)) {
        return;
    }
    // The guard was taken on the main thread when the request went out: a view deleted since
    // (whose address a new object may have taken) gets nothing.
    tvc_async_invoke(app, [view, fn] {
        if (tvc_object_is_valid(view)) {
            fn(view.data());
        }
    });
}

void TVCColorFilterView::RequestCatalogue()
{
    const QString url = TVCResourceManager::instance()->getModuleJsonUrl(
        TVCResourceManager::resource_modules::Color_Filter);
    // The reply is saved under the very name CheckCatalogue looks for, so the success handler just
    // runs that check again.
    tvc::http::Request request = download(url, folder + kCatalogue, this);
    const tvc::GuardedPtr<TVCColorFilterView> guard = tvc_object_guard(this);
    request.okResult([guard](tvc::http::Reply) {
               OnMainThread(guard, [](TVCColorFilterView *view) { view->CheckCatalogue(); });
           })
        .failResult([guard](tvc::http::Reply) {
            OnMainThread(guard, [](TVCColorFilterView *view) { view->OnDownloadJsonFailed(); });
        });
    tvc::http::request(request);
}

// Asks whether to try again; OK sends a new request, and a further failure leads back here. While
// the application is exiting, no alert is opened.
void TVCColorFilterView::OnDownloadJsonFailed()
{
    if (tvc_get_app_exiting()) {
        return;
    }
    // The alert runs its own event loop, in which the view may be closed and deleted.
    const QPointer<TVCColorFilterView> guard(this);
    const int answer = tvc_show_download_failed_alert(this);
    if (guard && answer == QDialogButtonBox::Ok) {
        tvc_info(false, "main/beauty", __FILE__, __LINE__, 0, "Color filter: User select retry download.");
        RequestCatalogue();
    }
}

// Gives the name under which a download is stored in the folder, or an empty string if the address
// yields none. The name is decoded, so a path ending in "look%201.png" gives "look 1.png", while
// one ending in a slash gives nothing. The name is appended to the folder, so "." and "..", which
// mean directories, are refused.
QString TVCColorFilterView::LocalFileName(const QString &url)
{
    const QString name = QUrl(url).fileName(QUrl::FullyDecoded);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))) {
        return QString();
    }
    return name;
}

// Sorts the catalogue's items by what is on disk. An item with both files is added at once;
// otherwise each missing file goes into its own download list. It can be run again after a
// failure, since files already present are not requested and looks already shown are not added
// twice.
void TVCColorFilterView::DownloadResourceAndThumbnail()
{
    QFile file(folder + kCatalogue);
    QJsonArray items;
    // A file that can't be opened or parsed gives an empty list, and then nothing is added or
    // requested.
    if (file.open(QIODevice::ReadOnly)) {
        items = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray();
    }
    std::vector<DownloadInfo> luts;
    std::vector<DownloadInfo> thumbnails;
    int index = 3;
    for (const QJsonValue &value : items) {
        // The index is counted before the item is checked, so a skipped item still uses up its
        // number. If the first item is unusable, the second still gets 4, and the order follows
        // the catalogue.
        const int itemIndex = index++;
        const QJsonObject item = value.toObject();
        const QString itemId = item.value(QStringLiteral("itemId")).toString();
        const QString shortTitle = item.value(QStringLiteral("shortTitle")).toString();
        const QString lutUrl = item.value(QStringLiteral("resourceUrl")).toString();
        const QString thumbnailUrl = item.value(QStringLiteral("thumbnailUrl")).toString();
        const QString lutName = LocalFileName(lutUrl);
        const QString thumbnailName = LocalFileName(thumbnailUrl);
        if (lutName.isEmpty() || thumbnailName.isEmpty()) {
            tvc_warn(false, kModule, __FILE__, __LINE__, 1, "Color filter item %s names no usable file, skipped.",
                     qUtf8Printable(itemId));
            continue;
        }
        const QString lutPath = folder + lutName;
        const QString thumbnailPath = folder + thumbnailName;
        // For a thumbnail, savePath is the picture to fetch and lutPath the LUT it stands for.
        // OnDownloadResult needs the other fields to build the image. A LUT download needs no more
        // than its address and target.
        const DownloadInfo thumbnail{itemIndex, itemId, thumbnailUrl, shortTitle, thumbnailPath, lutPath, lutName};
        const bool lutPresent = QFileInfo::exists(lutPath);
        const bool thumbnailPresent = QFileInfo::exists(thumbnailPath);
        if (!lutPresent) {
            luts.push_back(DownloadInfo{itemIndex, QString(), lutUrl, QString(), lutPath, QString(), QString()});
        }
        if (!thumbnailPresent) {
            thumbnails.push_back(thumbnail);
        }
        if (lutPresent && thumbnailPresent) {
            bool loaded = true;
            // The flag is read only when an image was really added. A thumbnail that exists but
            // can't be decoded is put on the download list too.
            if (AddColorFilterImage(itemIndex, itemId, lutName, shortTitle, lutPath, thumbnailPath, &loaded) &&
                !loaded) {
                thumbnails.push_back(thumbnail);
            }
        }
    }
    // Thumbnails wait until the whole LUT batch has finished, because their arrival is what puts a
    // look on the strip. They are requested even if a LUT failed; the failure is passed along as
    // ok, so one alert covers both batches.
    if (!luts.empty()) {
        tvc::http::Requests batch;
        for (const DownloadInfo &lut : luts) {
            batch.add(download(lut.url, lut.savePath, this));
        }
        const tvc::GuardedPtr<TVCColorFilterView> guard = tvc_object_guard(this);
        batch.receiver(this).results([guard, thumbnails](tvc::http::Replies replies) {
            bool ok = true;
            replies.replies([&ok](tvc::http::Reply reply) { ok = ok && reply.isDownloadOk(); });
            OnMainThread(guard, [thumbnails, ok](TVCColorFilterView *view) { view->RequestThumbnails(thumbnails, ok); });
        });
        tvc::http::requests(batch);
    } else if (!thumbnails.empty()) {
        RequestThumbnails(thumbnails, true);
    }
}

// Each thumbnail that arrives is handled on its own, so some failures don't hold back the others.
// The batch handler stays silent if both batches succeeded and otherwise offers a retry.
void TVCColorFilterView::RequestThumbnails(std::vector<DownloadInfo> infos, bool resourceDownloadOk)
{
    tvc::http::Requests batch;
    const tvc::GuardedPtr<TVCColorFilterView> guard = tvc_object_guard(this);
    for (const DownloadInfo &info : infos) {
        tvc::http::Request request = download(info.url, info.savePath, this);
        request.okResult([guard, info](tvc::http::Reply) {
            OnMainThread(guard, [info](TVCColorFilterView *view) { view->OnDownloadResult(info); });
        });
        batch.add(request);
    }
    batch.receiver(this).results([guard, resourceDownloadOk](tvc::http::Replies replies) {
        bool ok = true;
        replies.replies([&ok](tvc::http::Reply reply) { ok = ok && reply.isDownloadOk(); });
        if (resourceDownloadOk && ok) {
            return;
        }
        OnMainThread(guard, [](TVCColorFilterView *view) {
            const QPointer<TVCColorFilterView> alive(view);
            if (tvc_show_download_failed_alert(view) == QDialogButtonBox::Ok && alive) {
                // The method is found by its name at run time, so it must stay invokable through
                // Qt's meta-object and this string must follow a rename. Queuing lets the present
                // handler return first.
                QMetaObject::invokeMethod(view, "DownloadResourceAndThumbnail", Qt::QueuedConnection);
            }
        });
    });
    tvc::http::requests(batch);
}

void TVCColorFilterView::OnDownloadResult(DownloadInfo info)
{
    // The result is null when the index is already on the strip; in that case no entry is written
    // either.
    TVCColorFilterImage *image =
        AddColorFilterImage(info.index, info.itemId, info.lutFileName, info.shortTitle, info.lutPath, info.savePath);
    // A look that arrives after the strengths were saved still gets its entry.
    if (image && !LookupValue(image->LutFileName())) {
        OBSDataAutoRelease privateSettings = obs_source_get_private_settings(filter);
        if (!privateSettings) {
            return;
        }
        OBSDataArrayAutoRelease array = obs_data_get_array(privateSettings, "color_filter");
        if (!array) {
            array = obs_data_array_create();
            // The new array is attached while still empty. The settings keep a reference to the
            // same array, so the entry pushed below is stored without setting it again.
            obs_data_set_array(privateSettings, "color_filter", array);
        }
        OBSDataAutoRelease entry = obs_data_create();
        obs_data_set_string(entry, "name", image->LutFileName().toUtf8().constData());
        obs_data_set_int(entry, "value", image->strength);
        obs_data_array_push_back(array, entry);
    }
}

// Adds one look at its place in the strip and returns it, or returns null if its index is taken.
// In that case loaded is left untouched. A look whose thumbnail fails to load is still added.
TVCColorFilterImage *TVCColorFilterView::AddColorFilterImage(int index, const QString &itemId,
                                                             const QString &lutFileName, const QString &shortTitle,
                                                             const QString &lutPath, const QString &thumbnailPath,
                                                             bool *loaded)
{
    for (TVCColorFilterImage *image : images) {
        if (image->property("color_filter_index").toInt() == index) {
            return nullptr;
        }
    }
    auto *image = new TVCColorFilterImage(itemId, lutFileName, shortTitle, lutPath, thumbnailPath, this);
    image->setProperty("color_filter_index", index);
    // This only marks the look the filter already uses. No strength signal is sent and the filter
    // is not updated.
    if (lutPath == currentLutPath) {
        image->SetClicked(true);
    }
    connect(image, &TVCColorFilterImage::MousePressd, this, &TVCColorFilterView::OnColorFilterImageMousePressd);
    const bool ok = image->LoadPixmap();
    if (loaded) {
        *loaded = ok;
    }
    images.push_back(image);
    int position = thumbnailLayout->count();
    if (index == 0) {
        position = 0;
    } else {
        // Downloads finish in no fixed order, so the image goes before the first one with a higher
        // index. With 0, 1 and 5 shown, index 3 goes to position 2; if none is higher, it goes to
        // the end.
        for (int i = 0; i < thumbnailLayout->count(); ++i) {
            QWidget *widget = thumbnailLayout->itemAt(i)->widget();
            if (widget && widget->property("color_filter_index").toInt() > index) {
                position = i;
                break;
            }
        }
    }
    thumbnailLayout->insertWidget(position, image);
    image->show();
    return image;
}

// The images member is in order of creation, while this reads the layout and so gives the order
// seen on screen.
std::vector<TVCColorFilterImage *> TVCColorFilterView::ShownImages() const
{
    std::vector<TVCColorFilterImage *> shown;
    for (int i = 0; i < thumbnailLayout->count(); ++i) {
        if (auto *image = qobject_cast<TVCColorFilterImage *>(thumbnailLayout->itemAt(i)->widget())) {
            shown.push_back(image);
        }
    }
    return shown;
}

void TVCColorFilterView::OnColorFilterImageMousePressd(const TVCColorFilterImage *image)
{
    tvc_ui_step(false, "main/filters", QFileInfo(image->LutPath()).fileName().toUtf8().constData(), "Click",
                "TVCColorFilterView", __LINE__);
    SelectImage(image);
    ApplyResource(image->LutPath());
}

// Moves the mark and reports the stored strength, but leaves the filter alone; ApplyResource does
// that. No signal is sent for a look that has no stored entry yet.
void TVCColorFilterView::SelectImage(const TVCColorFilterImage *selected)
{
    for (TVCColorFilterImage *image : images) {
        image->SetClicked(image == selected);
    }
    if (const std::optional<int> value = LookupValue(selected->LutFileName())) {
        emit ColorFilterValueChanged(*value, selected->LutPath() == folder + kOriginal);
    }
}

// Needs an exact match of the path. If no image has it, the present mark stays.
void TVCColorFilterView::SelectByPath(const QString &path)
{
    for (TVCColorFilterImage *image : images) {
        if (image->LutPath() == path) {
            SelectImage(image);
            return;
        }
    }
}

void TVCColorFilterView::ApplyResource(const QString &path)
{
    obs_properties_t *properties = obs_source_properties(filter);
    const char *pathProperty = nullptr;
    for (obs_property_t *property = obs_properties_first(properties); property; obs_property_next(&property)) {
        if (obs_property_get_type(property) == OBS_PROPERTY_PATH) {
            pathProperty = obs_property_name(property);
            break;
        }
    }
    if (pathProperty) {
        emit OriginalPressed(path == folder + kOriginal);
        // A separate object: the filter's deferred update reads its own settings on the graphics thread.
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, pathProperty, path.toUtf8().constData());
        obs_source_update(filter, settings);
    }
    // pathProperty points into this list, so the list may be destroyed only after the update has
    // used the name.
    obs_properties_destroy(properties);
}

std::optional<int> TVCColorFilterView::LookupValue(const QString &lutFileName) const
{
    OBSDataAutoRelease privateSettings = obs_source_get_private_settings(filter);
    OBSDataArrayAutoRelease array = privateSettings ? obs_data_get_array(privateSettings, "color_filter") : nullptr;
    const QByteArray name = lutFileName.toUtf8();
    // The count of a null array is 0, so missing settings or a missing array end in "no value". An
    // empty result is thus different from a stored strength of 0.
    for (size_t i = 0, count = obs_data_array_count(array); i < count; ++i) {
        OBSDataAutoRelease entry = obs_data_array_item(array, i);
        if (name == obs_data_get_string(entry, "name")) {
            return int(obs_data_get_int(entry, "value"));
        }
    }
    return std::nullopt;
}

// Stores a new strength for the marked look, both in its image and in its saved entry. With
// nothing marked, the value is dropped.
void TVCColorFilterView::SetCurrentValue(int strength)
{
    for (TVCColorFilterImage *image : images) {
        if (image->IsClicked()) {
            image->strength = strength;
            SaveColorFilterValues(image);
            return;
        }
    }
}

// With an image, changes that look's existing entry and nothing else; without one, rebuilds the
// array from the images on the strip.
void TVCColorFilterView::SaveColorFilterValues(const TVCColorFilterImage *image)
{
    OBSDataAutoRelease privateSettings = obs_source_get_private_settings(filter);
    if (!privateSettings) {
        return;
    }
    if (image) {
        OBSDataArrayAutoRelease array = obs_data_get_array(privateSettings, "color_filter");
        const QByteArray name = image->LutFileName().toUtf8();
        for (size_t i = 0, count = obs_data_array_count(array); i < count; ++i) {
            OBSDataAutoRelease entry = obs_data_array_item(array, i);
            if (name == obs_data_get_string(entry, "name")) {
                // The array item is a reference to the stored object, not a copy, so the change
                // takes effect without writing the array back.
                obs_data_set_int(entry, "value", image->strength);
                return;
            }
        }
        return;
    }
    OBSDataArrayAutoRelease array = obs_data_array_create();
    for (TVCColorFilterImage *each : images) {
        // A stored value goes before the image's own, and the filter's strength goes before both
        // for the look it used when the view was built. With 40 stored and 70 in the filter, that
        // look gets 70 and another look with 40 stored keeps 40. The original is left out of this
        // rule. The old array is still in place here, so LookupValue can read it.
        int value = LookupValue(each->LutFileName()).value_or(each->strength);
        if (each->LutPath() == currentLutPath && each->LutFileName() != kOriginal) {
            value = currentStrength;
        }
        OBSDataAutoRelease entry = obs_data_create();
        obs_data_set_string(entry, "name", each->LutFileName().toUtf8().constData());
        obs_data_set_int(entry, "value", value);
        obs_data_array_push_back(array, entry);
    }
    obs_data_set_array(privateSettings, "color_filter", array);
}

// Gives every look on the strip a stored strength of 100. The old array is replaced, not merged,
// and the strength held in each image is not touched.
void TVCColorFilterView::ResetColorFilterValues()
{
    OBSDataAutoRelease privateSettings = obs_source_get_private_settings(filter);
    if (!privateSettings) {
        return;
    }
    OBSDataArrayAutoRelease array = obs_data_array_create();
    for (TVCColorFilterImage *image : images) {
        OBSDataAutoRelease entry = obs_data_create();
        obs_data_set_string(entry, "name", image->LutFileName().toUtf8().constData());
        obs_data_set_int(entry, "value", 100);
        obs_data_array_push_back(array, entry);
    }
    obs_data_set_array(privateSettings, "color_filter", array);
}

// Moves the mark to the original and scrolls back to the start, then resets the stored strengths.
// The filter itself changes only in the last step.
void TVCColorFilterView::ResetColorFilter()
{
    SelectByPath(folder + kOriginal);
    scrollArea->horizontalScrollBar()->setValue(0);
    ResetColorFilterValues();
    ApplyResource(folder + kOriginal);
}

// Tells listeners whether the original is in use each time the view appears. If nothing is marked,
// the original is assumed and marked when its image exists; the filter is not updated here.
void TVCColorFilterView::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    for (TVCColorFilterImage *image : images) {
        if (image->IsClicked()) {
            emit OriginalPressed(image->LutPath() == folder + kOriginal);
            return;
        }
    }
    emit OriginalPressed(true);
    SelectByPath(folder + kOriginal);
}

// Counts how many thumbnails fit, each taking 70 with its spacing, and moves 60 for each. At a
// scale of 1, a width of 420 gives 6 * 60 = 360.
int TVCColorFilterView::ScrollStep(int width, double dpi)
{
    return (width / TVCDpiHelper::calculate(dpi, 70)) * TVCDpiHelper::calculate(dpi, 60);
}

void TVCColorFilterView::OnLeftScrollBtnClicked()
{
    QScrollBar *bar = scrollArea->horizontalScrollBar();
    // Needs no check at either end of the strip, because the bar keeps its value within its own
    // range.
    bar->setValue(bar->value() - ScrollStep(width(), TVCDpiHelper::getDpi(this)));
}

void TVCColorFilterView::OnRightScrollBtnClicked()
{
    QScrollBar *bar = scrollArea->horizontalScrollBar();
    bar->setValue(bar->value() + ScrollStep(width(), TVCDpiHelper::getDpi(this)));
}

// Centres both buttons vertically at the left and right edges. With a height of 317 and buttons 32
// high, y is 158 - 16 = 142. It has to run again when the size or the scale changes.
void TVCColorFilterView::PlaceScrollButtons(double dpi)
{
    const int margin = TVCDpiHelper::calculate(dpi, 4);
    const int y = height() / 2 - leftScrollBtn->height() / 2;
    leftScrollBtn->move(margin, y);
    rightScrollBtn->move(width() - rightScrollBtn->width() - margin, y);
}

void TVCColorFilterView::resizeEvent(QResizeEvent *event)
{
    PlaceScrollButtons(TVCDpiHelper::getDpi(this));
    QFrame::resizeEvent(event);
}
