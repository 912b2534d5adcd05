/*
 * Fills and reads the settings record that a Params handle points to. Setters are const because
 * they change the shared record and not the handle, and they return the same handle so that calls
 * chain; a change is therefore seen through each copy of that handle. Getters turn an unset
 * optional into its default, so a caller cannot tell an unset field from one set to that default.
 * The hmacUrl setters store the address that buildHmacUrl returns, and url() then reads that one.
 */
#include "Params.h"

#include "ParamsImpl.h"

#include "HttpFunctions.h"

namespace tvc::browser {

namespace {

// Keeps "set" and "empty" from mixing: an empty value clears an earlier one instead of being
// stored. After css("a") and then css(""), the optional holds nothing.
template<typename T>
void setOrUnset(std::optional<T> &field, const T &value, bool set)
{
    if (set) {
        field = value;
    } else {
        field.reset();
    }
}

} // namespace

Params::Params() : m_impl(std::make_shared<ParamsImpl>()) {}
Params::Params(const Params &other) = default;
Params &Params::operator=(const Params &other) = default;
Params::Params(Params &&other) noexcept = default;
Params &Params::operator=(Params &&other) noexcept = default;
Params::Params(const std::shared_ptr<ParamsImpl> &impl) : m_impl(impl) {}
Params::~Params() = default;

Params Params::copy() const
{
    // Copies the record's fields, so later setters on either handle leave the other alone. The
    // parent pointer is copied too: both records name the same widget.
    return Params(std::make_shared<ParamsImpl>(*m_impl));
}

const Params &Params::url(const QString &url) const
{
    // Tolerant parsing mends small mistakes in typed addresses, such as a space, which becomes
    // %20.
    m_impl->url = QUrl(url, QUrl::TolerantMode);
    return *this;
}

const Params &Params::url(const QUrl &url) const
{
    m_impl->url = url;
    return *this;
}

const Params &Params::hmacUrl(const QString &url, const QByteArray &key) const
{
    m_impl->url = tvc::http::buildHmacUrl(QUrl(url, QUrl::TolerantMode), key);
    return *this;
}

const Params &Params::hmacUrl(const QUrl &url, const QByteArray &key) const
{
    m_impl->url = tvc::http::buildHmacUrl(url, key);
    return *this;
}

const Params &Params::css(const QString &css) const
{
    setOrUnset(m_impl->css, css, !css.isEmpty());
    return *this;
}

const Params &Params::script(const QString &script) const
{
    setOrUnset(m_impl->script, script, !script.isEmpty());
    return *this;
}

const Params &Params::headers(const QMap<QString, QString> &headers) const
{
    setOrUnset(m_impl->headers, headers, !headers.isEmpty());
    return *this;
}

const Params &Params::parent(QWidget *parent) const
{
    m_impl->parent = parent;
    return *this;
}

const Params &Params::showAtLoadEnded(bool show) const
{
    // Only true is ever stored; false clears the field, which reads as false again.
    setOrUnset(m_impl->showAtLoadEnded, true, show);
    return *this;
}

const Params &Params::allowPopups(bool allow) const
{
    m_impl->allowPopups = allow;
    return *this;
}

const Params &Params::autoSetTitle(bool autoSet) const
{
    m_impl->autoSetTitle = autoSet;
    return *this;
}

const Params &Params::size(const QSize &size) const
{
    m_impl->size = size;
    return *this;
}

const Params &Params::title(const QString &title) const
{
    m_impl->title = title;
    return *this;
}

const Params &Params::icon(const QIcon &icon) const
{
    m_impl->icon = icon;
    return *this;
}

const Params &Params::initBkgColor(const QColor &color) const
{
    m_impl->initBkgColor = color;
    return *this;
}

const Params &Params::cookieStoragePath(const QString &path) const
{
    m_impl->cookieStoragePath = path;
    return *this;
}

const Params &Params::loadEnded(const LoadEndedCallback &callback) const
{
    // An empty std::function inside a filled optional would look set, and calling it throws
    // std::bad_function_call.
    setOrUnset(m_impl->loadEnded, callback, static_cast<bool>(callback));
    return *this;
}

const Params &Params::msgReceived(const MsgReceivedCallback &callback) const
{
    setOrUnset(m_impl->msgReceived, callback, static_cast<bool>(callback));
    return *this;
}

const Params &Params::urlChanged(const UrlChangedCallback &callback) const
{
    setOrUnset(m_impl->urlChanged, callback, static_cast<bool>(callback));
    return *this;
}

const Params &Params::browserDone(const BrowserDoneCallback &callback) const
{
    setOrUnset(m_impl->browserDone, callback, static_cast<bool>(callback));
    return *this;
}

QUrl Params::url() const
{
    return m_impl->url;
}

QString Params::css() const
{
    return m_impl->css.value_or(QString());
}

QString Params::script() const
{
    return m_impl->script.value_or(QString());
}

QString Params::title() const
{
    return m_impl->title;
}

QString Params::cookieStoragePath() const
{
    return m_impl->cookieStoragePath;
}

QMap<QString, QString> Params::headers() const
{
    return m_impl->headers.value_or(QMap<QString, QString>());
}

QIcon Params::icon() const
{
    return m_impl->icon;
}

QColor Params::initBkgColor() const
{
    return m_impl->initBkgColor;
}

QSize Params::size() const
{
    // The same size as the record's initial value, for a record whose size was reset.
    return m_impl->size.value_or(QSize(800, 600));
}

QWidget *Params::parent() const
{
    return m_impl->parent.data();
}

bool Params::showAtLoadEnded() const
{
    return m_impl->showAtLoadEnded.value_or(false);
}

bool Params::allowPopups() const
{
    // Unset means allowed, so pop-ups are refused only after allowPopups(false).
    return m_impl->allowPopups.value_or(true);
}

bool Params::autoSetTitle() const
{
    return m_impl->autoSetTitle.value_or(true);
}

} // namespace tvc::browser
