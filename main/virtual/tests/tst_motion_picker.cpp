// The motion lists and the picker over a catalogue and a cache file in a private user folder,
// with real files for the items that are in place.

#include "TVCImageListView.h"
#include "TVCMotionErrorLayer.h"
#include "TVCMotionFileManager.h"
#include "TVCMotionItemView.h"
#include "TVCMotionImageListView.h"
#include "TVCMotionNetwork.h"

#include "TVCMotionListViews.h"

#include "HttpTestServer.h"
#include "MotionTestZip.h"
#include "TVCAlertView.h"
#include "application.h"
#include "TVCDpiHelper.h"
#include "TVCDialogView.h"
#include "TestEnvironment.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPluginLoader>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// The catalogue, the cache files and the item folders live under this path. Tests build their
// expected resource paths from it too, so fixture and checks cannot drift apart.
QString virtualFolder()
{
    return tvc::test::TestEnvironment::userFolder() + QStringLiteral("/virtual");
}

// Returns the path it was given, so a record's path can be set and its file created in one
// expression. WriteOnly truncates, so touching an existing picture turns it back into a one-byte
// file that no longer decodes.
QString touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

// QVERIFY returns from this helper alone: a failed open is recorded as a failure of the running
// test function, but the caller carries on with its next statement.
void writeJson(const QString &path, const QJsonObject &object)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
}

// A real thumbnail: a diagonal gradient between two colours.
void paintThumbnail(const QString &path, const QColor &from, const QColor &to)
{
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    // The gradient runs from the top left to the bottom right corner of the 320 x 180 image, so
    // the scaled thumbnail still shows many colours.
    QLinearGradient gradient(0, 0, 320, 180);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    // Painting has to end before the image is saved, since the painter still holds the image until
    // then.
    painter.end();
    QVERIFY(image.save(path, "PNG"));
}

// One catalogue entry as the catalogue file spells it. The title is the id in capitals, so "t1"
// gets "T1", and version 2 is the value the catalogue test reads back. The resource URL names a
// fixed loopback port rather than m_server, so an entry that is to be fetched must have its URL
// replaced, as t3 does.
QJsonObject item(const QString &id, const QString &type)
{
    return {{QStringLiteral("itemId"), id}, {QStringLiteral("title"), id.toUpper()}, {QStringLiteral("type"), type},
            {QStringLiteral("version"), 2}, {QStringLiteral("resourceUrl"), QStringLiteral("http://127.0.0.1:9/") + id}};
}

// Answers every alert as it opens and keeps its message, in order.
class AlertWatcher : public QObject {
public:
    // An alert blocks the test function that caused it, so the answer has to come from inside the
    // alert's own event loop. The timer keeps firing there, finds the active modal widget and
    // answers it; the blocked call then returns and the test can read texts straight away.
    AlertWatcher()
    {
        connect(&timer, &QTimer::timeout, this, [this]() {
            auto *alert = qobject_cast<TVCAlertView *>(QApplication::activeModalWidget());
            if (!alert || alert->property("seen").toBool())
                return;
            // Marks the alert before it is answered, so that a further tick while it is still
            // closing neither records its message twice nor clicks again.
            alert->setProperty("seen", true);
            auto *message = alert->findChild<QLabel *>(QStringLiteral("message"));
            // An alert without a message label still adds an empty string, which keeps the number
            // and order of entries equal to the alerts answered.
            texts << (message ? message->text() : QString());
            auto *box = alert->findChild<QDialogButtonBox *>();
            // The button is null when the alert does not offer the wanted answer, for example No
            // on an alert that has just one button to confirm. Such an alert is rejected instead,
            // so the test does not hang on it.
            QAbstractButton *button = box ? box->button(answer) : nullptr;
            if (button)
                button->click();
            else
                alert->reject();
        });
        // A short interval, so a second alert opened right after the first is picked up without a
        // noticeable wait.
        timer.start(5);
    }
    // Messages in the order the alerts appeared; tests compare the whole list, so an unexpected
    // alert fails them as well.
    QStringList texts;
    // The button to press from now on. A test may change it between two alerts, as the own-file
    // test does to go from No to Yes.
    QDialogButtonBox::StandardButton answer = QDialogButtonBox::No;

private:
    QTimer timer;
};

} // namespace

// Qt Test runs the slots in the order they are declared, and they share the file manager, the
// network singleton and the files on disk. That order matters: the tests up to the deletion of all
// own files need the record m1 from initTestCase, and the later ones count on an own list that is
// empty when they start. A test that adds own files must therefore remove them before it ends or
// before the next one counts them.
class TestMotionPicker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueGroupsAndTheirFiles();
    void validity_data();
    void validity();
    void choosingAnnouncesUsableRecordsOnce();
    void themedPickerShowsItsTabsAndTiles();
    void selectingAnIdPicksItsTab_data();
    void selectingAnIdPicksItsTab();
    void deletingAllOwnFilesTellsThePicker();
    void cacheFileKeepsTheListsAndRecentStaysShort();
    void addAlertsInOrder_data();
    void addAlertsInOrder();
    void ownFilesAskBeforeTheyGo();
    void secondPickerFollowsADelete();
    void addedOwnFileIsShownAndChosen();
    void catalogueItemMissingOnDiskIsFetchedThenAnnounced();
    void errorBarSitsAtTheBottomAndHidesItself();

private:
    // Started in initTestCase and kept as a member, because the download test near the end still
    // fetches t3 from it.
    tvc::test::HttpTestServer m_server;
    // The user's own picture for record m1 and, below, the thumbnail made for it. They are kept
    // apart because deleting the record must remove the thumbnail and leave the picture.
    QString m_ownFile;
    QString m_ownThumb;
};

// Writes the item files, the catalogue, the download cache and the list cache first and loads the
// two singletons last, because they read those files when told to load.
void TestMotionPicker::initTestCase()
{
    const QString folder = virtualFolder();
    // t1: motion, in place; t2: static, in place; f1: listed but never downloaded; "../x" is not
    // an id that may name a folder.
    for (const char *name : {"background_motion.mp4", "background_static.png", "thumbnail.png"})
        touch(folder + QStringLiteral("/t1/") + QLatin1String(name));
    for (const char *name : {"background_static.jpg", "thumbnail.png"})
        touch(folder + QStringLiteral("/t2/") + QLatin1String(name));
    // Painted over the one-byte files made above, which are enough for an existence check but
    // could not be decoded into the tile pictures the themed test waits for.
    paintThumbnail(folder + QStringLiteral("/t1/thumbnail.png"), QColor(20, 90, 200), QColor(240, 120, 40));
    paintThumbnail(folder + QStringLiteral("/t2/thumbnail.png"), QColor(30, 160, 90), QColor(230, 220, 60));
    // t3 is listed but not on disk; the loopback server has its archive and thumbnail.
    QVERIFY(m_server.start());
    QByteArray png;
    {
        // The inner scope closes the buffer before its bytes are used for the archive and the
        // thumbnail response below.
        QImage still(64, 36, QImage::Format_RGB32);
        still.fill(QColor(200, 60, 60));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        still.save(&buffer, "PNG");
    }
    // The archive holds just the still background; the thumbnail is served on its own route,
    // matching the two URLs put into the entry.
    m_server.route("GET", "/items/t3.zip", tvc::test::HttpTestResponse::ok(zipOf({{"background_static.png", png}})));
    m_server.route("GET", "/thumbs/t3.png", tvc::test::HttpTestResponse::ok(png));
    QJsonObject fetched = item(QStringLiteral("t3"), QStringLiteral("static"));
    // Inserting an existing key replaces its value, so this takes the place of the fixed address
    // that item() filled in.
    fetched.insert(QStringLiteral("resourceUrl"), m_server.urlString(QStringLiteral("/items/t3.zip")));
    fetched.insert(QStringLiteral("thumbnailUrl"), m_server.urlString(QStringLiteral("/thumbs/t3.png")));
    // The group array sits below other keys; the second "TALVO" group replaces the first.
    const QJsonArray groups {
        QJsonObject {{QStringLiteral("groupId"), QStringLiteral("TALVO")},
                     {QStringLiteral("items"), QJsonArray {item(QStringLiteral("old"), QStringLiteral("static"))}}},
        QJsonObject {{QStringLiteral("groupId"), QStringLiteral("FREE")},
                     {QStringLiteral("wrap"), QJsonObject {{QStringLiteral("items"), QJsonArray {item(QStringLiteral("f1"), QStringLiteral("static"))}}}}},
        QJsonObject {{QStringLiteral("groupId"), QStringLiteral("TALVO")},
                     {QStringLiteral("items"), QJsonArray {item(QStringLiteral("t1"), QStringLiteral("motion")),
                                                           item(QStringLiteral("t2"), QStringLiteral("static")),
                                                           fetched,
                                                           item(QStringLiteral("../x"), QStringLiteral("static"))}}}};
    // The groups sit two levels down, under "data" and then "group", so the loader has to find the
    // array rather than expect it at the top.
    writeJson(folder + QStringLiteral("/virtual_bg.json"),
              {{QStringLiteral("data"), QJsonObject {{QStringLiteral("group"), groups}}}});
    // t1 and t2 were delivered in an earlier run: the download cache says where their files are.
    auto delivered = [&folder](const QString &id, int type, const QString &background, const QString &still) {
        // Paths in the download cache are absolute: for t1 the background becomes the virtual
        // folder followed by /t1/background_motion.mp4. A still item passes the same file name
        // twice, which gives it equal background and still paths.
        const QString dir = folder + QLatin1Char('/') + id + QLatin1Char('/');
        return QJsonObject {{QStringLiteral("dataType"), int(MotionDataType::Talvo)}, {QStringLiteral("type"), type},
                            {QStringLiteral("itemId"), id}, {QStringLiteral("title"), id.toUpper()},
                            {QStringLiteral("version"), 2},
                            {QStringLiteral("resourceUrl"), QStringLiteral("http://127.0.0.1:9/") + id},
                            {QStringLiteral("resourceState"), 1}, {QStringLiteral("staticImgState"), 1},
                            {QStringLiteral("thumbnailState"), 1}, {QStringLiteral("foregroundState"), 4},
                            {QStringLiteral("foregroundStaticImgState"), 4},
                            {QStringLiteral("resourcePath"), dir + background}, {QStringLiteral("staticImgPath"), dir + still},
                            {QStringLiteral("thumbnailPath"), dir + QStringLiteral("thumbnail.png")}};
    };
    // f1 and t3 are left out on purpose of the scenario: without an entry here they are listed
    // items whose files are not known to be on disk.
    writeJson(folder + QStringLiteral("/download_cache.json"),
              {{QStringLiteral("TALVO"),
                QJsonArray {delivered(QStringLiteral("t1"), 1, QStringLiteral("background_motion.mp4"), QStringLiteral("background_static.png")),
                            delivered(QStringLiteral("t2"), 2, QStringLiteral("background_static.jpg"), QStringLiteral("background_static.jpg"))}}});

    // The picture lies in the user's picture folder, outside the virtual folder, while its
    // thumbnail lies inside it.
    m_ownFile = touch(tvc::test::TestEnvironment::root() + QStringLiteral("/home/Pictures/beach.png"));
    m_ownThumb = touch(folder + QStringLiteral("/m1_thunmb.png"));
    paintThumbnail(m_ownThumb, QColor(200, 40, 120), QColor(40, 40, 60));
    // For an own still picture the resource and the still path are the same file, just as for the
    // still catalogue item t2.
    const QJsonObject own {{QStringLiteral("motionID"), QStringLiteral("m1")}, {QStringLiteral("motionTitle"), QStringLiteral("beach.png")},
                           {QStringLiteral("motionType"), 2}, {QStringLiteral("canDelete"), true},
                           {QStringLiteral("resourcePath"), m_ownFile}, {QStringLiteral("thumnailPath"), m_ownThumb},
                           {QStringLiteral("staticImgPath"), m_ownFile}};
    // Both recent lists start empty, so a record found there later was put there by a test.
    writeJson(folder + QStringLiteral("/cache.json"),
              {{QStringLiteral("propertyRecentList"), QJsonArray {}}, {QStringLiteral("virtualRecentList"), QJsonArray {}},
               {QStringLiteral("myFileList"), QJsonArray {own}}});
    // Both loads come after the last file is written; done earlier, the singletons would not hold
    // the records the tests look up.
    TVCMotionNetwork::instance()->reloadCatalogue();
    TVCMotionFileManager::instance()->loadCacheFile();
}

void TestMotionPicker::catalogueGroupsAndTheirFiles()
{
    TVCMotionNetwork *network = TVCMotionNetwork::instance();
    const QList<MotionData> talvo = network->talvoItems();
    // The second "TALVO" group lists four entries, t1, t2, t3 and "../x". The last is dropped for
    // its id, which leaves three, and "old" from the replaced group does not count.
    QCOMPARE(talvo.size(), 3);
    QCOMPARE(talvo.at(0).itemId, QStringLiteral("t1"));
    QCOMPARE(talvo.at(0).dataType, int(MotionDataType::Talvo));
    QCOMPARE(talvo.at(0).type, int(MotionType::Motion));
    QCOMPARE(talvo.at(0).version, 2);
    QVERIFY(talvo.at(0).resourcePath.endsWith(QStringLiteral("/t1/background_motion.mp4")));
    QCOMPARE(talvo.at(0).resourceState, int(MotionResourceState::Ready));
    // A still item's background is its still picture.
    QCOMPARE(talvo.at(1).resourcePath, talvo.at(1).staticImgPath);
    QVERIFY(talvo.at(1).resourcePath.endsWith(QStringLiteral("/t2/background_static.jpg")));

    MotionData md;
    // The items of the FREE group are one object deeper, under "wrap", so finding f1 shows that
    // the search goes below the group's own keys.
    QVERIFY(network->findResource(md, QStringLiteral("f1")));
    QCOMPARE(md.dataType, int(MotionDataType::Free));
    // Being listed is enough to be found; an empty path is how a record says that its background
    // is not on disk.
    QVERIFY(md.resourcePath.isEmpty());
    // "old" was in the replaced group and "../x" was refused as an id, so neither can be looked up
    // even though both are in the catalogue file.
    QVERIFY(!network->findResource(md, QStringLiteral("old")));
    QVERIFY(!network->findResource(md, QStringLiteral("../x")));
}

// Each row names one change made to the valid record t1, so a row that turns invalid does so for
// that single reason.
void TestMotionPicker::validity_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("allowAny");
    QTest::addColumn<bool>("valid");
    QTest::newRow("catalogue item in place") << QString() << false << true;
    QTest::newRow("no title") << QStringLiteral("title") << false << false;
    QTest::newRow("no type") << QStringLiteral("type") << false << false;
    QTest::newRow("thumbnail gone") << QStringLiteral("thumbnail") << false << false;
    QTest::newRow("still picture gone") << QStringLiteral("still") << false << false;
    QTest::newRow("a folder is no file") << QStringLiteral("folder") << false << false;
    QTest::newRow("own file not in the own list") << QStringLiteral("stranger") << false << false;
    QTest::newRow("own file not in the own list, any source") << QStringLiteral("stranger") << true << true;
}

void TestMotionPicker::validity()
{
    QFETCH(QString, change);
    QFETCH(bool, allowAny);
    QFETCH(bool, valid);
    MotionData md;
    // The record is filled into a local variable, so the changes below do not reach the network's
    // own records and the rows do not affect one another.
    QVERIFY(TVCMotionNetwork::instance()->findResource(md, QStringLiteral("t1")));
    if (change == QLatin1String("title"))
        md.title.clear();
    else if (change == QLatin1String("type"))
        md.type = MotionType::None;
    else if (change == QLatin1String("thumbnail"))
        md.thumbnailPath += QStringLiteral(".gone");
    else if (change == QLatin1String("still"))
        md.staticImgPath += QStringLiteral(".gone");
    else if (change == QLatin1String("folder"))
        md.resourcePath = virtualFolder();
    else if (change == QLatin1String("stranger")) {
        // The files of t1 still exist, so what is left to object to is that no own file has this
        // id. With allowAny set that is not required, and the same record passes.
        md.itemId = QStringLiteral("0123456789abcdef0123456789abcdef");
        md.dataType = MotionDataType::My;
    }
    QCOMPARE(TVCMotionFileManager::instance()->isResourceValid(md, allowAny), valid);
}

// Follows one picker through a series of choices. The spies count over the whole test, so the
// expected numbers build on the steps before them.
void TestMotionPicker::choosingAnnouncesUsableRecordsOnce()
{
    TVCMotionImageListView picker(nullptr, 1);
    QCOMPARE(picker.currentTab(), 1);
    // The catalogue has three items in this group, but t3 is not on disk yet, so tiles exist for
    // t1 and t2.
    QCOMPARE(picker.imageListOfTab(1)->itemCount(), 2);
    QCOMPARE(picker.imageListOfTab(2)->itemCount(), 0); // f1 has neither files nor thumbnail
    QCOMPARE(picker.imageListOfTab(3)->itemCount(), 1);
    auto *motionOff = picker.findChild<QCheckBox *>(QStringLiteral("checkBoxMotionOff"));
    // Nothing is chosen yet, and the box is enabled only once a motion item is the current one.
    QVERIFY(!motionOff->isEnabled());
    // The signal's arguments are checked by position: 0 is the item id, 2 the background path, 5
    // whether it is a catalogue item and 8 the data type.
    QSignalSpy chosen(&picker, &TVCMotionImageListView::currentResourceChanged);
    QSignalSpy motion(&picker, &TVCMotionImageListView::checkState);

    QTest::mouseClick(picker.imageListOfTab(1)->tileAt(0), Qt::LeftButton);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("t1"));
    QCOMPARE(chosen.at(0).at(5).toBool(), true); // a catalogue item
    QCOMPARE(chosen.at(0).at(8).toInt(), int(MotionDataType::Talvo));
    // t1 is a motion item, so choosing it enables the box; the click that follows would have no
    // effect on a disabled one.
    QVERIFY(motionOff->isEnabled());
    motionOff->click();
    QCOMPARE(motion.size(), 1);
    QCOMPARE(motion.at(0).at(0).toBool(), true);

    // The same record again changes nothing; with force it is announced again.
    picker.chooseItem(TVCMotionNetwork::instance()->talvoItems().at(0), false);
    QCOMPARE(chosen.size(), 1);
    picker.chooseItem(TVCMotionNetwork::instance()->talvoItems().at(0), true);
    QCOMPARE(chosen.size(), 2);

    // A still catalogue item and an own file leave the motion box off.
    picker.clickItemWithSendSignal(1, 1);
    // Tab 1, index 1 is t2, a still picture with no motion to switch off.
    QVERIFY(!motionOff->isEnabled());
    picker.clickItemWithSendSignal(3, 0);
    QCOMPARE(chosen.last().at(0).toString(), QStringLiteral("m1"));
    QCOMPARE(chosen.last().at(5).toBool(), false);
    QVERIFY(!motionOff->isEnabled());
    // Choosing an item also puts it at the front of the recent list. This picker was made with 1,
    // and its choices go to propertyRecentList.
    QCOMPARE(TVCMotionFileManager::instance()->recentList(QStringLiteral("propertyRecentList")).first().itemId,
             QStringLiteral("m1"));

    // A listed item whose files are not in place is not announced.
    MotionData free;
    QVERIFY(TVCMotionNetwork::instance()->findResource(free, QStringLiteral("f1")));
    // The count is taken here because the two choices above have announced records too; what
    // matters is that it does not grow.
    const int before = chosen.size();
    picker.chooseItem(free, false);
    QCOMPARE(chosen.size(), before);
}

// The picker on a property page, with the dark theme: tab pictures, framed thumbnails and the
// motion badge (saved for a look to TVC_SCREENSHOT_DIR, else the temporary folder).
void TestMotionPicker::themedPickerShowsItsTabsAndTiles()
{
    // The theme is a plugin. It is loaded before the dialog and the picker are built, so that they
    // are created with its pictures available.
    QPluginLoader theme(tvc::test::treePath(TVC_THEME_MODULE));
    QVERIFY2(theme.load(), qPrintable(theme.errorString()));
    TVCDialogView dialog;
    auto *layout = new QVBoxLayout(dialog.content());
    // The dialog's content owns the picker, so it goes away with the dialog on the stack.
    auto *picker = new TVCMotionImageListView(dialog.content(), 1);
    layout->addWidget(picker);
    dialog.resize(520, 360);
    dialog.show();
    QVERIFY(tvc::test::waitForWindowExposed(&dialog));
    picker->setSelectedItem(QStringLiteral("t1"));
    TVCImageListView *talvo = picker->imageListOfTab(1);
    QCOMPARE(talvo->itemCount(), 2);
    // The tile pictures may arrive after the window is up, so both states of both tiles are waited
    // for before anything is grabbed.
    for (int i = 0; i < 2; ++i)
        QTRY_VERIFY(!talvo->tileAt(i)->normalPixmap().isNull() && !talvo->tileAt(i)->selectedPixmap().isNull());
    QVERIFY(talvo->tileAt(0)->isSelected());
    // The badge marks motion items: t1 has it, the still t2 does not.
    QVERIFY(talvo->tileAt(0)->isBadgeShown());
    QVERIFY(!talvo->tileAt(1)->isBadgeShown());
    // Lets pending events run once, so the grab shows the finished state.
    QTest::qWait(0);
    const QImage shot = dialog.grab().toImage();
    const QString folder = qEnvironmentVariable("TVC_SCREENSHOT_DIR", QDir::tempPath());
    shot.save(QDir(folder).filePath(QStringLiteral("motion-picker.png")));
    // The selected tile's frame is yellow; the tab buttons draw their label pictures.
    const QImage tile = talvo->tileAt(0)->grab().toImage();
    // The middle of the top pixel row lies on the frame and not on the thumbnail, so its colour
    // tells whether the selected frame is drawn.
    QCOMPARE(QColor(tile.pixel(tile.width() / 2, 0)), QColor(255, 255, 0));
    auto *tab = picker->findChild<QPushButton *>(QStringLiteral("btn_talvo"));
    const QImage label = tab->grab().toImage();
    // Counts the distinct colours of the button. A plain button with a flat face and border has
    // very few, while a drawn label picture brings more than four.
    QSet<QRgb> colours;
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x)
            colours.insert(label.pixel(x, y));
    QVERIFY(colours.size() > 4);
    // The own-file tab: the add tile first, then the file.
    picker->buttonGroupSlot(3);
    TVCImageListView *mine = picker->imageListOfTab(3);
    QVERIFY(mine->addButton() && mine->addButton()->isVisible());
    QCOMPARE(mine->itemCount(), 1);
    QTRY_VERIFY(!mine->tileAt(0)->normalPixmap().isNull());
    dialog.grab().save(QDir(folder).filePath(QStringLiteral("motion-picker-own.png")));
    // The error bar: red under its text, and the close button the theme's cross at its size.
    picker->showErrorLayer();
    TVCMotionErrorLayer *bar = picker->errorLayer();
    QVERIFY(bar && bar->isVisible());
    // 18 is the size at the base resolution; it is scaled the same way as the button, so the check
    // holds on a screen with another scale.
    const int side = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(picker), 18);
    auto *close = bar->findChild<QPushButton *>(QStringLiteral("closeButton"));
    QTRY_COMPARE(close->size(), QSize(side, side));
    const QImage strip = bar->findChild<QFrame *>(QStringLiteral("contentFrame"))->grab().toImage();
    // Two pixels below the top edge at mid-width is above the text, so the sample is the bar's own
    // background.
    QCOMPARE(QColor(strip.pixel(strip.width() / 2, 2)), QColor(0xed, 0x4f, 0x4f));
    // The centre of the close button must differ from that red, which shows that the cross is
    // really painted there.
    QVERIFY(close->grab().toImage().pixel(side / 2, side / 2) != strip.pixel(strip.width() / 2, 2));
}

void TestMotionPicker::selectingAnIdPicksItsTab_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("failed");
    QTest::newRow("catalogue") << QStringLiteral("t2") << 1 << false;
    QTest::newRow("own file") << QStringLiteral("m1") << 3 << false;
    // An id found in no list leaves the picker on tab 1 and is reported through
    // setSelectedItemFailed.
    QTest::newRow("nowhere") << QStringLiteral("none") << 1 << true;
}

void TestMotionPicker::selectingAnIdPicksItsTab()
{
    QFETCH(QString, id);
    QFETCH(int, tab);
    QFETCH(bool, failed);
    TVCMotionImageListView picker(nullptr, 1);
    // Starts on tab 0, so that landing on tab 1 or 3 is a real change. The spies are made
    // afterwards and do not see this switch.
    picker.buttonGroupSlot(0);
    QSignalSpy failure(&picker, &TVCMotionImageListView::setSelectedItemFailed);
    QSignalSpy clicked(&picker, &TVCMotionImageListView::clickCategoryIndex);
    picker.setSelectedItem(id);
    QCOMPARE(picker.currentTab(), tab);
    QCOMPARE(failure.size(), failed ? 1 : 0);
    // Selecting by id is done by the program, so the signal for a category click by the user must
    // stay silent.
    QCOMPARE(clicked.size(), 0);
}

// This uses up m1, the own file from initTestCase; tests after it add the own files they need.
void TestMotionPicker::deletingAllOwnFilesTellsThePicker()
{
    TVCMotionImageListView picker(nullptr, 1);
    QSignalSpy removed(&picker, &TVCMotionImageListView::removeAllMyResource);
    TVCMotionFileManager::instance()->deleteAllMyResources(&picker);
    QCOMPARE(removed.size(), 1);
    // The signal carries the ids that were removed as one list, not one signal per file.
    QCOMPARE(removed.at(0).at(0).toStringList(), QStringList {QStringLiteral("m1")});
    QCOMPARE(picker.imageListOfTab(3)->itemCount(), 0);
    QVERIFY(TVCMotionFileManager::instance()->myList().isEmpty());
    // Our thumbnail goes, the user's own picture stays.
    QTRY_VERIFY(!QFile::exists(m_ownThumb)); // on the delete thread
    QVERIFY(QFile::exists(m_ownFile));
    // Reads the file itself, to show that the deletion was written to disk and not just made in
    // memory.
    QFile cache(TVCMotionFileManager::cacheFile());
    QVERIFY(cache.open(QIODevice::ReadOnly));
    QVERIFY(QJsonDocument::fromJson(cache.readAll()).object().value(QStringLiteral("myFileList")).toArray().isEmpty());
}

// Adds r0 to r34 and then t1, 36 records in a list that keeps 30. New ones go to the front, so t1
// is first, r34 second, and r0 to r5 have fallen off the end.
void TestMotionPicker::cacheFileKeepsTheListsAndRecentStaysShort()
{
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    const MotionData t1 = TVCMotionNetwork::instance()->talvoItems().at(0);
    for (int i = 0; i < 35; ++i) {
        MotionData md = t1;
        md.itemId = QStringLiteral("r%1").arg(i);
        files->addToList(md, QStringLiteral("virtualRecentList"));
    }
    files->addToList(t1, QStringLiteral("virtualRecentList"));
    // Saving and loading again means the checks below see what came back from the file rather than
    // the list as it was in memory.
    files->saveCacheFile();
    files->loadCacheFile();
    const QList<MotionData> recent = files->recentList(QStringLiteral("virtualRecentList"));
    QCOMPARE(recent.size(), 30);
    QCOMPARE(recent.first().itemId, QStringLiteral("t1"));
    // The record went in as a catalogue item; in the recent list its data type names that list,
    // while its path stays the same.
    QCOMPARE(recent.first().dataType, int(MotionDataType::VirtualRecent));
    QCOMPARE(recent.first().resourcePath, t1.resourcePath);
    QVERIFY(recent.first().canDelete);
    QCOMPARE(recent.at(1).itemId, QStringLiteral("r34"));
}

void TestMotionPicker::addAlertsInOrder_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("alerts");
    const QString other = QStringLiteral("virtual.resource.add.file.other.error.tip");
    const QString exceed = QStringLiteral("virtual.resource.add.file.exceed.tip");
    // The error value combines two flags, 1 for too large and 2 for other, so 3 asks for both
    // alerts. The "other" message comes first although its flag is the higher one.
    QTest::newRow("too large and other") << 3 << QStringList {other, exceed};
    QTest::newRow("too large") << 1 << QStringList {exceed};
    QTest::newRow("other") << 2 << QStringList {other};
    QTest::newRow("none") << 0 << QStringList {};
}

void TestMotionPicker::addAlertsInOrder()
{
    QFETCH(int, error);
    QFETCH(QStringList, alerts);
    TVCMotionImageListView picker(nullptr, 0);
    AlertWatcher watcher;
    // Another list's request is not this list's business.
    picker.myView()->onAddFinished(&picker, error);
    // The first argument of onAddFinished says who made the request; here it is the picker and not
    // its own-file view, so no alert appears.
    QCOMPARE(watcher.texts, QStringList());
    // Returns after the watcher has answered the alerts, which is why texts can be compared on the
    // next line.
    picker.myView()->onAddFinished(picker.myView(), error);
    QCOMPARE(watcher.texts, alerts);
}

// An own file gone from disk is not chosen; deleting an own file asks first, deleting from the
// recent list does not; the selected own file going makes the picker say so.
void TestMotionPicker::ownFilesAskBeforeTheyGo()
{
    const QString folder = virtualFolder();
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    // Puts a still own file with an existing picture and thumbnail into the own list. Both are
    // added before the picker is made, so it starts with two tiles.
    auto own = [&](const QString &id) {
        MotionData md;
        md.itemId = id;
        md.title = id + QStringLiteral(".png");
        md.type = MotionType::Static;
        md.resourcePath = touch(folder + QStringLiteral("/own-") + id + QStringLiteral(".png"));
        md.staticImgPath = md.resourcePath;
        md.thumbnailPath = touch(folder + QLatin1Char('/') + id + QStringLiteral("_thunmb.png"));
        files->addToList(md, QStringLiteral("myFileList"));
        return md;
    };
    own(QStringLiteral("gone"));
    own(QStringLiteral("kept"));
    TVCMotionImageListView picker(nullptr, 0);
    picker.buttonGroupSlot(3);
    TVCImageListView *mine = picker.imageListOfTab(3);
    QCOMPARE(mine->itemCount(), 2);
    QSignalSpy chosen(&picker, &TVCMotionImageListView::currentResourceChanged);
    QSignalSpy failed(&picker, &TVCMotionImageListView::setSelectedItemFailed);
    QStringList deleted;
    // The virtual recent list still holds the r records from the cache file test. Ids beginning
    // with r are left out, so that deleted holds just what this test is about.
    connect(&picker, &TVCMotionImageListView::deleteCurrentResource, this, [&](const QString &id) {
        if (!id.startsWith(QLatin1Char('r')))
            deleted << id;
    });

    AlertWatcher watcher;
    // Removed after the picker has built its tiles: the tile is still there to click, but its file
    // is gone.
    QVERIFY(QFile::remove(folder + QStringLiteral("/own-gone.png")));
    TVCMotionItemView *goneTile = mine->tileOf(QStringLiteral("gone"));
    QTest::mouseClick(goneTile, Qt::LeftButton);
    QCOMPARE(watcher.texts, QStringList {QStringLiteral("virtual.resource.localfile.disappear.tip")});
    QCOMPARE(chosen.size(), 0);
    QVERIFY(!goneTile->isSelected());

    QTest::mouseClick(mine->tileOf(QStringLiteral("kept")), Qt::LeftButton);
    QCOMPARE(chosen.size(), 1);
    QVERIFY(mine->tileOf(QStringLiteral("kept"))->isSelected());
    // Chosen, it is now also in the recent list: removing it there asks nothing.
    picker.buttonGroupSlot(0);
    TVCImageListView *recent = picker.imageListOfTab(0);
    QVERIFY(recent->tileOf(QStringLiteral("kept")));
    // The signal is emitted directly, so the handler runs whatever state the close button is in.
    emit recent->tileOf(QStringLiteral("kept"))->closeButton()->clicked();
    // Still the one alert from the missing file: removing from the recent list did not ask.
    QCOMPARE(watcher.texts.size(), 1);
    QVERIFY(!recent->tileOf(QStringLiteral("kept")));
    // Removing the recent entry leaves the own file in place and chosen, so neither a lost
    // selection nor a deletion is reported.
    QCOMPARE(failed.size(), 0);
    QCOMPARE(deleted.size(), 0);

    // From the own list it asks; No keeps the file.
    emit mine->tileOf(QStringLiteral("kept"))->closeButton()->clicked();
    QCOMPARE(watcher.texts.last(), QStringLiteral("virtual.resource.file.delete.tip"));
    QVERIFY(mine->tileOf(QStringLiteral("kept")));
    // Yes deletes it; it was selected, so the picker reports it is gone.
    watcher.answer = QDialogButtonBox::Yes;
    emit mine->tileOf(QStringLiteral("kept"))->closeButton()->clicked();
    QVERIFY(!mine->tileOf(QStringLiteral("kept")));
    // The deleted file was the selected one, so the picker reports the lost selection once, with
    // its id.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("kept"));
    QCOMPARE(deleted, QStringList {QStringLiteral("kept")});
    MotionData md;
    QVERIFY(!files->findMyResource(md, QStringLiteral("kept")));
    // "gone" is still in the own list; clearing it lets the next test start with an empty one.
    files->deleteAllMyResources(nullptr);
}

// Two pickers open (the dialog's and a property page's): deleting an own file in one takes it
// out of the other's own and recent lists, and the other tells its host.
void TestMotionPicker::secondPickerFollowsADelete()
{
    const QString folder = virtualFolder();
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    MotionData md;
    md.itemId = QStringLiteral("shared");
    md.title = QStringLiteral("shared.png");
    md.type = MotionType::Static;
    md.resourcePath = touch(folder + QStringLiteral("/own-shared.png"));
    md.staticImgPath = md.resourcePath;
    md.thumbnailPath = touch(folder + QStringLiteral("/shared_thunmb.png"));
    // The record goes into the own list and into the recent list of the property page, because the
    // second picker shows both and has to drop it from both.
    files->addToList(md, QStringLiteral("myFileList"));
    files->addToList(md, QStringLiteral("propertyRecentList"));
    TVCMotionImageListView first(nullptr, 0);
    TVCMotionImageListView second(nullptr, 1);
    // Shows the recent tab in the second picker, so the delete has to reach the list that is on
    // view as well.
    second.buttonGroupSlot(0);
    QVERIFY(second.imageListOfTab(3)->tileOf(QStringLiteral("shared")));
    QVERIFY(second.imageListOfTab(0)->tileOf(QStringLiteral("shared")));
    QStringList told;
    connect(&second, &TVCMotionImageListView::deleteCurrentResource, this, [&](const QString &id) { told << id; });

    MotionData own;
    QVERIFY(files->findMyResource(own, QStringLiteral("shared")));
    first.deleteItem(own, false, false, false);
    // The own lists of both pickers are checked without waiting, unlike the recent list further
    // down, which is updated through the event loop.
    QVERIFY(!first.imageListOfTab(3)->tileOf(QStringLiteral("shared")));
    QVERIFY(!second.imageListOfTab(3)->tileOf(QStringLiteral("shared")));
    QVERIFY(told.contains(QStringLiteral("shared")));
    // The recent list hears of it through the event loop.
    QTRY_VERIFY(!second.imageListOfTab(0)->tileOf(QStringLiteral("shared")));
    QVERIFY(!files->findMyResource(own, QStringLiteral("shared")));
    QVERIFY(!QFile::exists(md.thumbnailPath));
    // As with deleting all own files, the thumbnail goes but the user's picture stays, even though
    // this one lies inside the virtual folder.
    QVERIFY(QFile::exists(md.resourcePath));
}

// Chosen while its files are not on disk, a catalogue item is not announced; it is fetched and
// announced once it is in place, as long as it is still the chosen one.
// Files added from the own list come back one by one: each goes to the front of the list, and
// the request's last one is chosen and announced.
void TestMotionPicker::addedOwnFileIsShownAndChosen()
{
    const QString pictures = tvc::test::TestEnvironment::root() + QStringLiteral("/home/Pictures/");
    QDir().mkpath(pictures);
    // Real pictures, because adding an own file involves making a thumbnail from it.
    paintThumbnail(pictures + QStringLiteral("dune.png"), QColor(220, 180, 90), QColor(120, 70, 30));
    paintThumbnail(pictures + QStringLiteral("lake.png"), QColor(40, 120, 200), QColor(10, 30, 60));
    TVCMotionImageListView picker(nullptr, 0);
    QSignalSpy chosen(&picker, &TVCMotionImageListView::currentResourceChanged);
    AlertWatcher watcher;
    TVCMotionFileManager::instance()->addMyResources(
        picker.myView(), {pictures + QStringLiteral("dune.png"), pictures + QStringLiteral("lake.png")});
    TVCImageListView *mine = picker.imageListOfTab(3);
    // Two files were added but one announcement is expected, for the last file of the request.
    QTRY_COMPARE(chosen.size(), 1);
    QCOMPARE(mine->itemCount(), 2);
    // dune.png is added first and lake.png goes in front of it, so the tile at 0 is the last one
    // added.
    QCOMPARE(mine->tileAt(0)->data().title, QStringLiteral("lake.png"));
    QCOMPARE(chosen.at(0).at(0).toString(), mine->tileAt(0)->data().itemId);
    QCOMPARE(chosen.at(0).at(8).toInt(), int(MotionDataType::My));
    QVERIFY(mine->tileAt(0)->isSelected());
    // The picker is never shown in this test, so isVisible would be false; isVisibleTo tells
    // whether the list would show if its view did.
    QVERIFY(picker.myView()->imageList()->isVisibleTo(picker.myView()));
    QVERIFY(!picker.myView()->emptyPage()->isVisibleTo(picker.myView()));
    QCOMPARE(watcher.texts, QStringList());
    // Another list's request leaves this picker's choice alone.
    TVCMotionImageListView other(nullptr, 1);
    paintThumbnail(pictures + QStringLiteral("hill.png"), QColor(90, 160, 60), QColor(20, 50, 20));
    TVCMotionFileManager::instance()->addMyResources(other.myView(), {pictures + QStringLiteral("hill.png")});
    QSignalSpy otherChosen(&other, &TVCMotionImageListView::currentResourceChanged);
    QTRY_COMPARE(otherChosen.size(), 1);
    // The new file appears in this picker's own list too, since the own files are shared, but the
    // choice here does not move: chosen stays at 1.
    QTRY_COMPARE(mine->itemCount(), 3);
    QCOMPARE(chosen.size(), 1);
    // Removes the three files added here from the shared own list.
    TVCMotionFileManager::instance()->deleteAllMyResources(nullptr);
}

void TestMotionPicker::catalogueItemMissingOnDiskIsFetchedThenAnnounced()
{
    MotionData t3;
    QVERIFY(TVCMotionNetwork::instance()->findResource(t3, QStringLiteral("t3")));
    QVERIFY(!TVCMotionFileManager::instance()->isResourceValid(t3, false));
    QVERIFY(!t3.canDelete);
    TVCMotionImageListView picker(nullptr, 1);
    QSignalSpy chosen(&picker, &TVCMotionImageListView::currentResourceChanged);
    // Compared after the announcement, to show that the files came from the server and were not
    // already there.
    const int requestsBefore = m_server.requests().size();
    picker.chooseItem(t3, false);
    // Checked before the event loop runs again: choosing alone must not announce a record whose
    // files are missing.
    QCOMPARE(chosen.size(), 0);
    QTRY_COMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("t3"));
    const QString background = chosen.at(0).at(2).toString();
    QVERIFY(background.startsWith(virtualFolder() + QStringLiteral("/t3/")));
    QVERIFY(QFileInfo(background).isFile());
    QVERIFY(chosen.at(0).at(5).toBool());
    QVERIFY(m_server.requests().size() > requestsBefore);

    // Chosen away before its files arrive: the late download announces nothing.
    QVERIFY(QDir(virtualFolder() + QStringLiteral("/t3")).removeRecursively());
    // Looked up anew because the local t3 is the record from before the first download.
    QVERIFY(TVCMotionNetwork::instance()->findResource(t3, QStringLiteral("t3")));
    // t3 is still the current record, and choosing the same record again without force changes
    // nothing, so force is needed to start the second fetch.
    picker.chooseItem(t3, true);
    picker.chooseItem(TVCMotionNetwork::instance()->talvoItems().at(0), false);
    // The second announcement is t1's, which is on disk and goes out at once.
    QCOMPARE(chosen.size(), 2);
    QTRY_VERIFY(QFileInfo(virtualFolder() + QStringLiteral("/t3/background_static.png")).isFile());
    // The file may appear on disk before its completion is delivered, so events run once more to
    // give a wrong late announcement the chance to show up.
    QCoreApplication::processEvents();
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(chosen.last().at(0).toString(), QStringLiteral("t1"));
}

void TestMotionPicker::errorBarSitsAtTheBottomAndHidesItself()
{
    TVCMotionImageListView picker(nullptr, 1);
    picker.resize(500, 300);
    // Moved away from the screen corner, so that a bar placed in the picker's own coordinates
    // would not pass for one placed in global ones.
    picker.move(40, 30);
    picker.show();
    QVERIFY(tvc::test::waitForWindowExposed(&picker));
    picker.showErrorLayer();
    TVCMotionErrorLayer *bar = picker.errorLayer();
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->text(), QStringLiteral("virtual.resource.execute.fail.tip.no.newline"));
    const int m = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(&picker), 10);
    const int h = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(&picker), 50);
    // The bar sits a margin in from the left, right and bottom edges. At a scale of 1 the margin
    // is 10 and the height 50, so it starts 240 below the picker's top and is 480 wide.
    QCOMPARE(bar->geometry(), QRect(picker.mapToGlobal(QPoint(m, 300 - m - h)), QSize(500 - 2 * m, h)));
    // It follows a resize of the picker.
    picker.resize(picker.width() + 40, 260);
    // The expected place uses the picker's actual size after the resize. At a scale of 1 and with
    // both sizes granted, 540 x 260, the bar starts at 200 and is 520 wide.
    QTRY_COMPARE(bar->geometry(),
                 QRect(picker.mapToGlobal(QPoint(m, picker.height() - m - h)), QSize(picker.width() - 2 * m, h)));
    // Shown again it runs its full time anew; the close button hides it.
    picker.showErrorLayer();
    QVERIFY(bar->remainingMs() > 4000);
    bar->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    QVERIFY(bar->isHidden());
    // Hiding the bar also stops its countdown, so nothing is left running to hide it later.
    QCOMPARE(bar->remainingMs(), 0);
    // A template source's failure clears the choice and shows the bar.
    picker.clickItemWithSendSignal(1, 0);
    // Makes sure there is a choice to lose; otherwise the check that it is cleared would pass
    // without proving anything.
    QVERIFY(!picker.current().itemId.isEmpty());
    picker.onBackgroundTemplateError();
    QVERIFY(picker.current().itemId.isEmpty());
    QVERIFY(bar->isVisible());
    // Clearing the choice has to reach the tile as well, not just the current record.
    QVERIFY(!picker.imageListOfTab(1)->tileAt(0)->isSelected());
}

// The HTTP library's workers need the application's construct callbacks.
TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestMotionPicker)
#include "tst_motion_picker.moc"
