// The dark theme compiled into the library: one sheet per name of TVCThemeManager::CssIndex, the
// images they name, every pixel length marked for DPI scaling, clean parsing at 1.0 and 1.5, and the
// sizes the sheets give to the widgets they name.

#include "TestEnvironment.h"

#include "TVCDialogButtonBox.h"
#include "TVCDialogView.h"
#include "TVCDpiHelper.h"
#include "TVCThemeManager.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The names come from the enum, so a sheet added to CssIndex is covered by the tests below without
// another list to maintain.
QStringList sheetNames()
{
    const QMetaObject &mo = TVCThemeManager::staticMetaObject;
    const QMetaEnum index = mo.enumerator(mo.indexOfEnumerator("CssIndex"));
    QStringList names;
    for (int i = 0; i < index.keyCount(); ++i) {
        // CustomIndex stands for no sheet of its own, so there is no resource to look for.
        if (index.value(i) != TVCThemeManager::CustomIndex)
            names << QString::fromLatin1(index.key(i));
    }
    return names;
}

// Returns an empty text when the file can't be opened. Only everyIndexHasItsSheet treats that as a
// failure; the marker test would find no lengths in it and pass.
QString rawSheet(const QString &name)
{
    QFile file(QStringLiteral(":/css/%1.css").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Goes through the cache of the shared manager, so a second request for the same name and factor
// returns the stored text.
QString themeSheet(double factor, const QString &name)
{
    return TVCThemeManager::instance()->loadCss(factor, name.toLatin1());
}

// Collects the warnings Qt emits while it is installed.
class WarningTrap {
public:
    // The message handler is a plain function with no user data, so the trap is reached through a
    // static pointer. Only one trap may exist at a time: a second one would take the pointer over
    // and clear it when it ends.
    WarningTrap() : m_previous(qInstallMessageHandler(&WarningTrap::handle)) { s_active = this; }
    ~WarningTrap()
    {
        // The old handler goes back first; handle runs only while s_active can still be valid.
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    QStringList messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // The offscreen platform's notes on window features are no concern of the sheets.
        const bool platformNote = text.startsWith(QLatin1String("This plugin does not support"));
        if (platformNote)
            return;
        // Warnings and critical messages are kept and not printed. Other types go on to the
        // previous handler, or are dropped if there is none.
        if (s_active && (type == QtWarningMsg || type == QtCriticalMsg))
            s_active->messages << text;
        else if (s_active && s_active->m_previous)
            s_active->m_previous(type, context, text);
    }
    static inline WarningTrap *s_active = nullptr;
    QtMessageHandler m_previous;
};

// One widget of every kind the sheets style, with the names and properties the views set.
QWidget *buildSampleTree()
{
    auto *root = new QWidget;
    auto *grid = new QGridLayout(root);
    int row = 0;
    // Fills the grid four to a row: the fifth widget has row = 4 and lands in row 4 / 4 = 1,
    // column 4 % 4 = 0. Adding a widget to the layout also makes root its parent and so its owner.
    auto add = [&](QWidget *w) { grid->addWidget(w, row / 4, row % 4); ++row; return w; };

    auto *box = new QFrame;
    box->setFrameShape(QFrame::Box);
    add(box);
    auto *topOnly = new QFrame;
    topOnly->setFrameShape(QFrame::StyledPanel);
    // Dynamic properties are set before any sheet is applied. A later change would not be noticed
    // by selectors that test a property until the widget is polished again.
    topOnly->setProperty("borders", "top-only");
    add(topOnly);
    add(new QLabel(QStringLiteral("label")));
    auto *group = new QGroupBox(QStringLiteral("group"));
    new QCheckBox(QStringLiteral("inside"), group);
    add(group);

    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setProperty("useFor", "Ok");
    add(ok);
    auto *tool = new QPushButton;
    tool->setProperty("useFor", "QToolButton");
    add(tool);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    TVCDialogButtonBox::updateStandardButtonsStyle(buttons);
    add(buttons);
    auto *flat = new QPushButton(QStringLiteral("flat"));
    flat->setFlat(true);
    // setMenu does not take ownership, so the button is given as the menu's parent.
    flat->setMenu(new QMenu(flat));
    add(flat);

    auto *checked = new QCheckBox(QStringLiteral("checked"));
    checked->setChecked(true);
    add(checked);
    auto *partial = new QCheckBox(QStringLiteral("partial"));
    partial->setTristate(true);
    partial->setCheckState(Qt::PartiallyChecked);
    add(partial);
    auto *radio = new QRadioButton(QStringLiteral("radio"));
    radio->setChecked(true);
    add(radio);
    auto *disabled = new QRadioButton(QStringLiteral("off"));
    disabled->setEnabled(false);
    add(disabled);

    add(new QLineEdit(QStringLiteral("edit")));
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    combo->setProperty("status", "error");
    add(combo);
    auto *editable = new QComboBox;
    editable->setEditable(true);
    add(editable);
    add(new QSpinBox);
    add(new QDoubleSpinBox);
    add(new QSlider(Qt::Horizontal));
    add(new QSlider(Qt::Vertical));
    add(new QScrollBar(Qt::Vertical));

    auto *table = new QTableWidget(2, 2);
    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("cell")));
    // Sorting is switched on after the item is in place, because with sorting active setting an
    // item can move its row.
    table->setSortingEnabled(true);
    add(table);
    auto *tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("first"));
    tabs->addTab(new QWidget, QStringLiteral("second"));
    tabs->setTabsClosable(true);
    add(tabs);
    add(new QTextEdit(QStringLiteral("text")));
    add(new QPlainTextEdit(QStringLiteral("plain")));

    auto *toolButton = new QToolButton;
    toolButton->setPopupMode(QToolButton::MenuButtonPopup);
    toolButton->setMenu(new QMenu(toolButton));
    add(toolButton);
    // This menu is not part of the grid. It is only a child of root, which is enough for exercise
    // to find it; the submenu added below is found through it.
    auto *menu = new QMenu(root);
    menu->addAction(QStringLiteral("item"));
    QAction *check = menu->addAction(QStringLiteral("check"));
    check->setCheckable(true);
    check->setChecked(true);
    menu->addSeparator();
    menu->addMenu(QStringLiteral("sub"))->addAction(QStringLiteral("leaf"));

    auto *fontDialog = new QFontDialog;
    // Plain widget flags turn the dialog into an ordinary child in the grid, so it is painted
    // along with root.
    fontDialog->setWindowFlags(Qt::Widget);
    add(fontDialog);
    auto *colorDialog = new QColorDialog;
    // With a native dialog there would be no Qt widgets inside for the sheets to style.
    colorDialog->setOption(QColorDialog::DontUseNativeDialog);
    colorDialog->setWindowFlags(Qt::Widget);
    add(colorDialog);

    root->ensurePolished();
    // The caller owns the tree; deleting root deletes everything in it.
    return root;
}

// Polishes and paints a tree, so that every rule is resolved and every image is drawn.
void exercise(QWidget *w)
{
    w->ensurePolished();
    // grab renders into a pixmap without showing the widget. The picture is thrown away; only the
    // painting matters.
    w->grab();
    // Menus are windows of their own, so painting the tree leaves them out and each one has to be
    // painted separately.
    for (QMenu *menu : w->findChildren<QMenu *>())
        menu->grab();
}

} // namespace

// The sample tree and the dialog view are built once and shared by all rows of sheetsApplyCleanly,
// so whoever sets a sheet on them must clear it again. The size tests build their own widgets and
// don't depend on that state.
class TestThemeSheets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyIndexHasItsSheet();
    void namedImagesExistAndLoad();
    void everyPixelLengthIsMarked_data();
    void everyPixelLengthIsMarked();
    void sheetsApplyCleanly_data();
    void sheetsApplyCleanly();

    void standardButtonsTakeTheirSize_data();
    void standardButtonsTakeTheirSize();
    void framesAndFieldsFollowFactor_data();
    void framesAndFieldsFollowFactor();
    void dialogCaptionMetrics_data();
    void dialogCaptionMetrics();

private:
    std::unique_ptr<QWidget> m_tree;
    // Does not own the view, so cleanupTestCase deletes it. If the view is already gone or was
    // never created, the pointer is null and the delete does nothing.
    QPointer<TVCDialogView> m_view;
};

void TestThemeSheets::initTestCase()
{
    // Checked first, because without the resources every later test would fail for the same
    // reason. A failure in initTestCase keeps the test functions from running.
    QVERIFY2(QFile::exists(QStringLiteral(":/css/Common.css")), "theme resources are not registered");
    m_tree.reset(buildSampleTree());
    m_view = new TVCDialogView;
    auto *box = new TVCDialogButtonBox(m_view->content());
    box->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    // The trap sees Qt's parse complaints, so a clean run below means something.
    WarningTrap trap;
    // The second closing brace is the deliberate error. The sheet is cleared again afterwards so
    // that it can't reach the first real row.
    m_tree->setStyleSheet(QStringLiteral("QLabel { color: #ffffff; } }"));
    exercise(m_tree.get());
    m_tree->setStyleSheet(QString());
    QVERIFY(!trap.messages.filter(QStringLiteral("Could not parse")).isEmpty());
}

void TestThemeSheets::cleanupTestCase()
{
    m_tree.reset();
    delete m_view;
}

void TestThemeSheets::everyIndexHasItsSheet()
{
    const QStringList names = sheetNames();
    // The 69 keys of the enum less CustomIndex.
    QCOMPARE(names.size(), 68);
    for (const QString &name : names) {
        const QString raw = rawSheet(name);
        QVERIFY2(!raw.trimmed().isEmpty(), qPrintable(name));
        // Trimmed because the rewriting can leave a single space at the end, which would make a
        // sheet without rules look filled.
        const QString scaled = themeSheet(1.0, name).trimmed();
        // Comments are removed by the rewriting, so a sheet made only of a comment ends up empty.
        // The raw text must start with that comment, which tells this case from a missing sheet.
        if (name == QLatin1String("QGroupBox"))
            QVERIFY2(scaled.isEmpty() && raw.trimmed().startsWith(QLatin1String("/*")),
                     "the group box sheet holds only a comment");
        else
            QVERIFY2(!scaled.isEmpty(), qPrintable(name));
    }
}

void TestThemeSheets::namedImagesExistAndLoad()
{
    // Captures whatever stands between the brackets. A path in quotes would keep its quote and
    // fail the prefix check below, so the sheets have to name their images without quotes.
    const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    // A set, since several sheets may name the same image and it needs loading only once.
    QSet<QString> named;
    for (const QString &name : sheetNames()) {
        auto it = url.globalMatch(rawSheet(name));
        while (it.hasNext()) {
            const QString path = it.next().captured(1).trimmed();
            QVERIFY2(path.startsWith(QLatin1String(":/images/")), qPrintable(name + ": " + path));
            named.insert(path);
        }
    }
    // If the pattern stopped matching, the loop below would have nothing to check and the test
    // would pass for no reason.
    QVERIFY(!named.isEmpty());
    for (const QString &path : qAsConst(named)) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
        // Only SVG images pass: the renderer rejects other formats. An empty default size would
        // leave nothing to draw.
        QSvgRenderer svg(path);
        QVERIFY2(svg.isValid() && !svg.defaultSize().isEmpty(), qPrintable(path));
    }
    // No image is left behind that no sheet names.
    QDirIterator files(QStringLiteral(":/images"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QVERIFY2(named.contains(path), qPrintable(path + " is named by no sheet"));
    }
}

void TestThemeSheets::everyPixelLengthIsMarked_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : sheetNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestThemeSheets::everyPixelLengthIsMarked()
{
    QFETCH(QString, name);
    const QString raw = rawSheet(name);
    // Matched against the text in front of a number and tied to its end, so only whitespace may
    // stand between marker and number. It is stricter than preprocessCss, which also accepts
    // spaces inside the marker; a sheet written that way would scale but fail here.
    const QRegularExpression marked(QStringLiteral("/\\*hdpi(-u|-d)?\\*/\\s*$"));
    // Pixel lengths, and the integers given to the dialog caption properties.
    const QRegularExpression length(QStringLiteral(
        "(?<![\\w#.-])-?\\d+(\\.\\d+)?px|(?<=qproperty-)\\w+\\s*:\\s*(/\\*[^*]*\\*/\\s*)?-?\\d+"));
    // The first half of the pattern finds numbers with px; its lookbehind keeps a match from
    // starting inside a longer number, a name or a colour. The second half finds a caption
    // property from its name to its number, with an optional comment between.
    auto it = length.globalMatch(raw);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(0);
        int start = m.capturedStart();
        // A px length contains no colon, so a colon means that the property half of the pattern
        // matched and the match starts at the name, not at the number.
        if (value.contains(QLatin1Char(':'))) {
            // qproperty-name: the number is at the end, after any comment
            const int number = value.lastIndexOf(QRegularExpression(QStringLiteral("-?\\d+$")));
            // In "captionHeight: 40" the number is at offset 15, so start moves from the c to the
            // 4. Without that the text before it would end in "qproperty-" and the marker could
            // never be found.
            start += number;
            value = value.mid(number);
        }
        const QString before = raw.left(start);
        QVERIFY2(marked.match(before).hasMatch(),
                 qPrintable(QStringLiteral("%1: %2 at line %3 has no marker")
                                .arg(name, value)
                                .arg(before.count(QLatin1Char('\n')) + 1)));
    }
}

void TestThemeSheets::sheetsApplyCleanly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("factor"); // 0: the resource text as it stands
    for (const QString &name : sheetNames()) {
        // The markers are ordinary comments, so the stored text must be a valid sheet even before
        // it is rewritten.
        QTest::newRow(qPrintable(name + " as stored")) << name << 0.0;
        QTest::newRow(qPrintable(name + " at 1.0")) << name << 1.0;
        QTest::newRow(qPrintable(name + " at 1.5")) << name << 1.5;
    }
}

void TestThemeSheets::sheetsApplyCleanly()
{
    QFETCH(QString, name);
    QFETCH(double, factor);
    // 0.0 is handed through unchanged from the data row, so the exact comparison is reliable here.
    const QString css = factor == 0.0 ? rawSheet(name) : themeSheet(factor, name);

    // Created after the text is loaded, so only messages from applying and painting the sheet
    // count.
    WarningTrap trap;
    m_tree->setStyleSheet(css);
    exercise(m_tree.get());
    m_view->setStyleSheet(css);
    exercise(m_view);
    // Both widgets are cleared before the check, because a failing QVERIFY2 leaves the function at
    // once and the sheet would stay on for the next row.
    m_tree->setStyleSheet(QString());
    m_view->setStyleSheet(QString());
    QVERIFY2(trap.messages.isEmpty(), qPrintable(trap.messages.join(QLatin1Char('\n'))));
}

void TestThemeSheets::standardButtonsTakeTheirSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("factor");
    // Two separate sheets set the button sizes and either may be in use, so they have to agree.
    for (const char *name : {"CommonDialog", "QPushButton"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 at 1.0").arg(name))) << name << 1.0;
        QTest::newRow(qPrintable(QStringLiteral("%1 at 1.5").arg(name))) << name << 1.5;
    }
}

void TestThemeSheets::standardButtonsTakeTheirSize()
{
    QFETCH(QString, name);
    QFETCH(double, factor);
    QWidget root;
    auto *alone = new QPushButton(QStringLiteral("Rehearsal"), &root);
    alone->setProperty("useFor", "Rehearsal");
    auto *box = new TVCDialogButtonBox(&root);
    box->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *square = new QPushButton(&root);
    square->setProperty("useFor", "QToolButton");
    // Has no useFor property and serves as the counter-check below: its unlimited maximum shows
    // that the size rules reach only the marked buttons.
    auto *plain = new QPushButton(QStringLiteral("plain"), &root);

    root.setStyleSheet(themeSheet(factor, name));
    exercise(&root);

    // 128 x 40 at 1.0 and 192 x 60 at 1.5. Minimum and maximum are both compared, since only the
    // two together fix the size. The square button goes from 30 to 45 in the same way.
    const QSize standard = TVCDpiHelper::calculate(factor, QSize(128, 40));
    for (QPushButton *b : {alone, box->button(QDialogButtonBox::Ok), box->button(QDialogButtonBox::Cancel)}) {
        QCOMPARE(b->minimumSize(), standard);
        QCOMPARE(b->maximumSize(), standard);
    }
    QCOMPARE(square->minimumSize(), TVCDpiHelper::calculate(factor, QSize(30, 30)));
    QCOMPARE(square->maximumSize(), TVCDpiHelper::calculate(factor, QSize(30, 30)));
    QCOMPARE(plain->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void TestThemeSheets::framesAndFieldsFollowFactor_data()
{
    QTest::addColumn<double>("factor");
    QTest::newRow("1.0") << 1.0;
    QTest::newRow("1.25") << 1.25;
    QTest::newRow("1.5") << 1.5;
}

void TestThemeSheets::framesAndFieldsFollowFactor()
{
    QFETCH(double, factor);
    // The expected border runs through the same scaling as the other lengths, so it follows the
    // factor instead of staying at one pixel.
    const int hairline = TVCDpiHelper::calculate(factor, 1);
    QWidget root;
    auto *box = new QFrame(&root);
    box->setFrameShape(QFrame::Box);
    auto *bare = new QFrame(&root);
    auto *topOnly = new QFrame(&root);
    topOnly->setFrameShape(QFrame::StyledPanel);
    topOnly->setProperty("borders", "top-only");
    auto *combo = new QComboBox(&root);
    auto *check = new QCheckBox(QStringLiteral("check"), &root);

    // The three sheets are joined into one, since a widget holds a single style sheet and a second
    // call would replace the first.
    root.setStyleSheet(themeSheet(factor, QStringLiteral("Common")) + themeSheet(factor, QStringLiteral("QComboBox"))
                       + themeSheet(factor, QStringLiteral("QCheckBox")));
    exercise(&root);
    // A known size with room for the borders, set before contentsRect is read because that
    // rectangle depends on it.
    for (QWidget *w : {static_cast<QWidget *>(box), static_cast<QWidget *>(bare), static_cast<QWidget *>(topOnly)})
        w->resize(100, 100);

    auto insets = [](QFrame *f) {
        const QRect c = f->contentsRect();
        // QRect::right() is the last column inside, one less than left + width. A frame 100 wide
        // with a border of 1 has its contents in columns 1 to 98, and 100 - 1 - 98 = 1 gives the
        // right inset.
        return QMargins(c.left(), c.top(), f->width() - 1 - c.right(), f->height() - 1 - c.bottom());
    };
    QCOMPARE(insets(box), QMargins(hairline, hairline, hairline, hairline));
    // A frame without a shape must get no border, so the sheet has to select by frame shape and
    // not style every QFrame.
    QCOMPARE(insets(bare), QMargins());
    QCOMPARE(insets(topOnly), QMargins(0, hairline, 0, 0));

    // 40 gives 50 at 1.25 and 60 at 1.5. Equal minimum and maximum make it a fixed height.
    const int comboHeight = TVCDpiHelper::calculate(factor, 40);
    QCOMPARE(combo->minimumHeight(), comboHeight);
    QCOMPARE(combo->maximumHeight(), comboHeight);

    QStyleOptionButton option;
    // Fills the option with the state of this check box, so the style looks up the sheet's rule
    // for it. The indicator should be 16, 20 or 24 wide for the three factors.
    option.initFrom(check);
    QCOMPARE(check->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, check),
             TVCDpiHelper::calculate(factor, 16));
}

void TestThemeSheets::dialogCaptionMetrics_data()
{
    QTest::addColumn<double>("factor");
    QTest::newRow("1.0") << 1.0;
    QTest::newRow("1.5") << 1.5;
}

void TestThemeSheets::dialogCaptionMetrics()
{
    QFETCH(double, factor);
    // Two factors meet here: the sheet is scaled by the row's factor, while the view scales its
    // border by its own DPI. That is why the caption check below uses calculate once with factor
    // and once with the view.
    TVCDialogView view;
    view.setStyleSheet(themeSheet(factor, QStringLiteral("TVCDialogView")));
    exercise(&view);

    // The view keeps one scaled pixel of its caption for the border.
    QCOMPARE(view.getCaptionHeight(),
             TVCDpiHelper::calculate(factor, 40) - TVCDpiHelper::calculate(&view, 1));
    QCOMPARE(view.getCaptionButtonSize(), TVCDpiHelper::calculate(factor, 22));
    // 9 x 1.5 = 13.5 and, for the text margin, 17 x 1.5 = 25.5 fall on a half, so a difference in
    // rounding between the rewritten sheet and calculate would show in these two lines.
    QCOMPARE(view.getCaptionButtonMargin(), TVCDpiHelper::calculate(factor, 9));
    QCOMPARE(view.getTextMarginLeft(), TVCDpiHelper::calculate(factor, 17));
    QCOMPARE(view.getCloseButtonMarginRight(), TVCDpiHelper::calculate(factor, 8));
}

TVC_TEST_MAIN(TestThemeSheets)
#include "tst_theme_sheets.moc"
