#include "BrowserDialogImpl_p.h"

#include "BrowserWidgetImpl_p.h"

#include <QVBoxLayout>

namespace tvc::browser {

BrowserDialogImpl::BrowserDialogImpl(const Params &params)
    : BrowserDialog(params.parent()), m_widget(nullptr), m_params(params.impl()),
      m_previousParent(params.parent())
{
    if (!m_params->allowPopups) {
        m_params->allowPopups = true;
    }
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    resize(params.size());
    setWindowIcon(params.icon());
    setWindowTitle(params.title());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    params.parent(this);
    QPointer<BrowserDialogImpl> self(this);
    m_widget = new BrowserWidgetImpl(params, [self](int code) {
        if (self) {
            self->QDialog::done(code);
        }
    });
    layout->addWidget(m_widget, 1);

    const std::shared_ptr<ParamsImpl> record = m_params;
    connect(m_widget, &BrowserWidget::titleChanged, this, [this, record](const QString &title) {
        if (record->autoSetTitle.value_or(true)) {
            setWindowTitle(title);
        }
    });
    connect(m_widget, &BrowserWidget::loadEnded, this, &BrowserDialog::loadEnded);
    connect(m_widget, &BrowserWidget::msgRecevied, this, &BrowserDialog::msgRecevied);
}

BrowserDialogImpl::~BrowserDialogImpl()
{
    // The caller's record must not name a dialog that is gone.
    if (m_params->parent == this) {
        m_params->parent = m_previousParent;
    }
}

void BrowserDialogImpl::setURL(const QString &url)
{
    m_widget->setURL(url);
}

QString BrowserDialogImpl::url() const
{
    return m_widget->url();
}

void BrowserDialogImpl::getAllCookies(QObject *receiver, const CookiesCallback &callback)
{
    m_widget->getAllCookies(receiver, callback);
}

void BrowserDialogImpl::getCookies(const QString &url, QObject *receiver, const CookiesCallback &callback)
{
    m_widget->getCookies(url, receiver, callback);
}

void BrowserDialogImpl::setCookie(const QString &url, const Cookie &cookie)
{
    m_widget->setCookie(url, cookie);
}

void BrowserDialogImpl::deleteCookies(const QString &url, const QString &name)
{
    m_widget->deleteCookies(url, name);
}

bool BrowserDialogImpl::flushCookies()
{
    return m_widget->flushCookies();
}

void BrowserDialogImpl::send(const QString &type, const QJsonObject &msg)
{
    m_widget->send(type, msg);
}

void BrowserDialogImpl::onDone(int code)
{
    m_widget->done(code);
}

} // namespace tvc::browser
