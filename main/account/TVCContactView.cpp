#include "TVCContactView.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCContactMail.h"
#include "TVCFileButton.h"
#include "TVCFileItemView.h"
#include "TVCLoadingEvent.h"
#include "account-helpers.h"
#include "account-keyboard.h"
#include "frontkit.h"
#include "tracelog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>

#include <util/config-file.h>

namespace {

const char *kModule = "main/contactus";
const QStringList kAcceptedSuffixes = {"bmp", "jpg", "gif", "png", "avi", "mp4", "mpv", "mov", "txt", "zip"};

config_t *globalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

const char *resultText(int result)
{
    switch (result) {
    case 2:
        return "login.check.note.network";
    case 3:
        return "contact.email.format.error";
    case 4:
        return "contact.file.format.error";
    case 5:
        return "contact.file.max.count";
    default:
        return nullptr;
    }
}

} // namespace

TVCContactView::TVCContactView(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    setObjectName(QStringLiteral("TVCContactView"));
    setWindowTitle(QString());
    dpiHelper.setFixedSize(this, QSize(480, 489));
    setResizeEnabled(false);
    const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    m_lastFolder = desktops.isEmpty() ? QString() : desktops.first();

    QWidget *area = content();
    auto *layout = new QVBoxLayout(area);
    auto *title = new QLabel(tr("contact.top.window.title"), area);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *emailRow = new QHBoxLayout;
    auto *emailLabel = new QLabel(tr("contact.email.title"), area);
    emailLabel->setObjectName(QStringLiteral("emailLabel"));
    m_identification = new QLabel(area);
    m_identification->setObjectName(QStringLiteral("identificationLabel"));
    m_identification->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    emailRow->addWidget(emailLabel);
    emailRow->addWidget(m_identification, 1);
    layout->addLayout(emailRow);
    m_email = new QLineEdit(area);
    m_email->setObjectName(QStringLiteral("emailLineEdit"));
    m_email->setPlaceholderText(tr("contact.email.placeholder"));
    layout->addWidget(m_email);
    m_emailTip = new QLabel(tr("contact.email.format.error"), area);
    m_emailTip->setObjectName(QStringLiteral("emailTipLabel"));
    QSizePolicy keep = m_emailTip->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_emailTip->setSizePolicy(keep);
    layout->addWidget(m_emailTip);

    auto *inquiryRow = new QHBoxLayout;
    auto *inquiry = new QLabel(tr("contact.report.question"), area);
    inquiry->setObjectName(QStringLiteral("inquiryLabel"));
    inquiry->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_fileButton = new TVCFileButton(area);
    m_fileButton->setObjectName(QStringLiteral("fileButton"));
    m_fileButton->setTitle(tr("contact.report.file.select"));
    inquiryRow->addWidget(inquiry, 1);
    inquiryRow->addWidget(m_fileButton);
    layout->addLayout(inquiryRow);
    m_question = new QPlainTextEdit(area);
    m_question->setObjectName(QStringLiteral("textEdit"));
    m_question->setPlaceholderText(tr("contact.report.question.placeholder"));
    layout->addWidget(m_question, 1);
    m_list = new QListWidget(area);
    m_list->setObjectName(QStringLiteral("tagListWidget"));
    m_list->setWordWrap(false);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_emptyList = new QTextEdit(area);
    m_emptyList->setObjectName(QStringLiteral("tagTextEdit"));
    m_emptyList->setReadOnly(true);
    m_emptyList->setPlaceholderText(tr("contact.report.file.placeholder"));
    m_emptyList->setFixedHeight(60);
    m_list->setFixedHeight(60);
    layout->addWidget(m_list);
    layout->addWidget(m_emptyList);
    m_tip = new QLabel(area);
    m_tip->setObjectName(QStringLiteral("inquryTipLabel"));
    layout->addWidget(m_tip);

    auto *buttons = new QHBoxLayout;
    m_send = new QPushButton(tr("contact.report.send"), area);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_cancel = new QPushButton(tr("Cancel"), area);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addStretch(1);
    buttons->addWidget(m_send);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_send->setEnabled(false);
    m_list->hide();
    m_emptyList->show();
    m_fileButton->setButtonEnabled(true);
    for (QPushButton *button : {static_cast<QPushButton *>(m_fileButton), m_cancel, m_send}) {
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    restoreEmail();
    m_identification->setText(tr("contact.email.report.ID.prefix") + QLatin1Char(' ') + tvc_get_talvo_usercode());

    connect(m_email, &QLineEdit::textChanged, this, &TVCContactView::on_emailLineEdit_textChanged);
    connect(m_email, &QLineEdit::editingFinished, this, &TVCContactView::on_emailLineEdit_editingFinished);
    connect(m_question, &QPlainTextEdit::textChanged, this, &TVCContactView::on_textEdit_textChanged,
            Qt::QueuedConnection);
    connect(m_fileButton, &QPushButton::clicked, this, &TVCContactView::on_fileButton_clicked);
    connect(m_send, &QPushButton::clicked, this, &TVCContactView::on_sendButton_clicked);
    connect(m_cancel, &QPushButton::clicked, this, &TVCContactView::on_cancelButton_clicked);
}

TVCContactView::~TVCContactView()
{
    removeSystemReport();
}

void TVCContactView::restoreEmail()
{
    m_emailTip->hide();
    config_t *config = globalConfig();
    const char *stored = config ? config_get_string(config, "BasicWindow", "ContactEmail") : nullptr;
    if (stored && *stored) {
        m_email->setText(QString::fromUtf8(stored));
        m_send->setEnabled(tvc_is_valid_email(m_email->text()));
    }
}

void TVCContactView::storeEmail()
{
    if (config_t *config = globalConfig())
        config_set_string(config, "BasicWindow", "ContactEmail", m_email->text().toUtf8().constData());
}

void TVCContactView::on_emailLineEdit_textChanged(const QString &text)
{
    m_send->setEnabled(tvc_is_valid_email(text));
    m_emailTip->hide();
}

void TVCContactView::on_emailLineEdit_editingFinished()
{
    m_emailTip->setVisible(!tvc_is_valid_email(m_email->text()));
}

void TVCContactView::on_textEdit_textChanged()
{
    QString text = m_question->toPlainText();
    if (text.length() <= kMaxQuestion)
        return;
    // The characters typed or pasted last are cut, not the end of the text.
    const int excess = text.length() - kMaxQuestion;
    const int position = m_question->textCursor().position();
    const int from = qMax(0, position - excess);
    text.remove(from, excess);
    const QSignalBlocker blocker(m_question);
    m_question->setPlainText(text);
    QTextCursor cursor = m_question->textCursor();
    cursor.setPosition(qMin(from, text.length()));
    m_question->setTextCursor(cursor);
}

void TVCContactView::on_fileButton_clicked()
{
    tvc_ui_step(false, kModule, " TVCContactView fileButton Button", "Click", __FILE__, __LINE__);
    if (m_files.size() >= kMaxFiles) {
        m_tip->setText(tr("contact.file.max.count"));
        return;
    }
    const QString filter = QStringLiteral("Image Files(*.bmp *.jpg *.gif *.png);;Video Files(*.avi *.mp4 *.mpv *.mov);;"
                                          "Text Files(*.txt);;Zip Files(*.zip)");
    const QStringList chosen = QFileDialog::getOpenFileNames(this, QString(), m_lastFolder, filter);
    if (chosen.isEmpty())
        return;
    addFiles(chosen);
}

void TVCContactView::addFiles(const QStringList &chosen)
{
    if (m_files.size() + chosen.size() > kMaxFiles) {
        m_tip->setText(tr("contact.file.max.count"));
        return;
    }
    qint64 total = 0;
    for (const QFileInfo &file : m_files)
        total += file.size();
    for (const QString &path : chosen)
        total += QFileInfo(path).size();
    if (total >= kMaxTotalSize) {
        m_tip->setText(tr("contact.report.file.max.20M"));
        return;
    }
    int reason = 0;
    for (const QString &path : chosen) {
        const QFileInfo file(path);
        m_lastFolder = file.absolutePath();
        if (file.fileName().isEmpty() || !kAcceptedSuffixes.contains(file.suffix().toLower())) {
            reason = qMax(reason, 1);
        } else if (file.size() >= kMaxFileSize) {
            reason = 2;
        } else {
            m_files.append(file);
        }
    }
    updateFileList(devicePixelRatioF());
    m_list->scrollToBottom();
    m_tip->setText(reason == 2 ? tr("contact.report.file.max.10M")
                   : reason == 1 ? tr("contact.file.format.error")
                                 : QString());
}

void TVCContactView::updateFileList(double dpi)
{
    m_emptyList->setVisible(m_files.isEmpty());
    m_list->setVisible(!m_files.isEmpty());
    m_list->clear();
    m_list->setSpacing(int(7 * dpi));
    for (int i = 0; i < m_files.size(); ++i) {
        auto *row = new TVCFileItemView(i, m_list);
        row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(row, &TVCFileItemView::deleteItem, this, &TVCContactView::onDeleteItem);
        // Measured in the font the dialog's sheets give the name, not the unpolished default.
        row->ensurePolished();
        const QFontMetrics metrics(row->nameFont());
        const int limit = int(311 * dpi);
        const QString name = m_files[i].fileName();
        row->setFileName(metrics.elidedText(name, Qt::ElideRight, limit));
        auto *item = new QListWidgetItem(m_list);
        item->setSizeHint(QSize(qMin(limit, metrics.horizontalAdvance(name)) + int(38 * dpi), int(24 * dpi)));
        m_list->setItemWidget(item, row);
    }
}

void TVCContactView::onDeleteItem(int index)
{
    tvc_ui_step(false, kModule, " TVCContactView deleteItem Button", "Click", __FILE__, __LINE__);
    if (index >= 0 && index < m_files.size())
        m_files.removeAt(index);
    m_tip->clear();
    updateFileList(devicePixelRatioF());
}

QString TVCContactView::writeSystemReport()
{
    removeSystemReport();
    // A folder of its own (mode 0700, a fresh name): never a fixed path in the shared temporary
    // folder, which another user could have prepared.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/talvocast-contact-XXXXXX"));
    if (!folder.isValid()) {
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "write userinfo to local file failed");
        return QString();
    }
    folder.setAutoRemove(false);
    m_reportFolder = folder.path();
    const QString path = m_reportFolder + QStringLiteral("/userInfo.txt");
    if (!tvc_contactus_write_report(path)) {
        removeSystemReport();
        return QString();
    }
    return path;
}

void TVCContactView::removeSystemReport()
{
    if (m_reportFolder.isEmpty())
        return;
    QDir(m_reportFolder).removeRecursively();
    m_reportFolder.clear();
}

void TVCContactView::on_sendButton_clicked()
{
    showLoading(content());
    tvc_ui_step(false, kModule, " TVCContactView sendButton Button", "Click", __FILE__, __LINE__);
    const QString question = m_question->toPlainText();
    QList<QFileInfo> files = m_files;
    const QString report = writeSystemReport();
    if (!report.isEmpty() && QFileInfo::exists(report))
        files.append(QFileInfo(report));
    else
        tvc_info(false, kModule, __FILE__, __LINE__, 1, "file was not existed: %s", report.toUtf8().constData());
    const int result = tvc_upload_contactus_files(m_email->text(), question, files);
    hideLoading();
    removeSystemReport();
    if (result != 1 && isVisible()) {
        if (const char *key = resultText(result))
            TVCAlertView::warning(TVCMainWindow::Get(), tr("Alert.Title"), tr(key), QDialogButtonBox::Ok,
                                  QDialogButtonBox::Ok);
        else
            tvc_warn(false, kModule, __FILE__, __LINE__, 0, "tvc_upload_contactus_files other error");
        return;
    }
    storeEmail();
    accept();
}

void TVCContactView::on_cancelButton_clicked()
{
    tvc_ui_step(false, kModule, " TVCContactView cancelButton Button", "Click", __FILE__, __LINE__);
    storeEmail();
    reject();
}

void TVCContactView::closeEvent(QCloseEvent *event)
{
    if (tvc_alt_f4_held_down()) {
        event->ignore();
        return;
    }
    TVCDialogView::closeEvent(event);
}

void TVCContactView::showLoading(QWidget *contentWidget)
{
    hideLoading();
    m_loadingContent = contentWidget;
    m_loading = new QWidget(contentWidget);
    m_loading->setObjectName(QStringLiteral("loadingBG"));
    m_loading->setGeometry(contentWidget->rect());
    auto *layout = new QHBoxLayout(m_loading);
    auto *spinner = new QPushButton(m_loading);
    spinner->setObjectName(QStringLiteral("loadingBtn"));
    layout->addWidget(spinner);
    m_loading->show();
    m_loading->raise();
    TVCLoadingEvent::instance()->startLoadingTimer(spinner, 100);
    contentWidget->installEventFilter(this);
}

void TVCContactView::hideLoading()
{
    if (m_loadingContent)
        m_loadingContent->removeEventFilter(this);
    m_loadingContent.clear();
    TVCLoadingEvent::instance()->stopLoadingTimer();
    delete m_loading;
    m_loading = nullptr;
}

bool TVCContactView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_loading && watched == m_loadingContent && event->type() == QEvent::Resize)
        m_loading->setGeometry(m_loadingContent->rect());
    return TVCDialogView::eventFilter(watched, event);
}
