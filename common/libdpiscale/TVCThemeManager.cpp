#include "TVCThemeManager.h"

#include "dpi-rounding_p.h"

#include "tracelog.h"

#include <QEvent>
#include <QFile>
#include <QReadLocker>
#include <QWidget>
#include <QWriteLocker>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kModule = "theme";

int cacheDpi(double dpi)
{
    return int(dpi * 96.0);
}

enum class Marker { None, Round, RoundUp, RoundDown };

// One forward pass over a style sheet: whitespace runs collapse, comments go, and the number
// after a "/*hdpi*/" marker is scaled.
class CssRewriter {
public:
    CssRewriter(double dpi, const QByteArray &text)
        : m_dpi(dpi), m_t(text.constData()), m_n(text.size())
    {
    }

    QByteArray run()
    {
        while (m_i < m_n) {
            if (skipWhitespace() && !endsWith(' '))
                m_o.append(' ');
            if (m_i >= m_n)
                break;
            if (isAt(":")) {
                m_o.append(':');
                ++m_i;
                valueLoop();
            } else if (isAt("/*")) {
                m_i += 2;
                skipPastCommentEnd();
            } else {
                m_o.append(m_t[m_i++]);
            }
        }
        return m_o;
    }

private:
    static bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

    // A delimiter counts only when at least one more character follows it.
    bool isAt(const char *delimiter) const
    {
        const int length = int(std::strlen(delimiter));
        return m_i + length < m_n && std::memcmp(m_t + m_i, delimiter, size_t(length)) == 0;
    }

    bool endsWith(char c) const { return !m_o.isEmpty() && m_o.back() == c; }

    bool skipWhitespace()
    {
        const int start = m_i;
        while (m_i < m_n && isSpace(m_t[m_i]))
            ++m_i;
        return m_i > start;
    }

    // Returns the position of the comment's end, or the end of the text; moves past it.
    int skipPastCommentEnd()
    {
        while (m_i < m_n) {
            if (isAt("*/")) {
                const int end = m_i;
                m_i += 2;
                return end;
            }
            ++m_i;
        }
        return m_n;
    }

    void valueLoop()
    {
        skipWhitespace();
        while (m_i < m_n) {
            if (isAt(";")) {
                m_o.append(';');
                ++m_i;
                return;
            }
            if (isAt("/*")) {
                m_i += 2;
                if (!endsWith(':'))
                    m_o.append(' ');
                const Marker marker = readMarker();
                if (marker != Marker::None)
                    readNumber(marker);
                continue;
            }
            const char c = m_t[m_i++];
            if (isSpace(c)) {
                m_o.append(' ');
                skipWhitespace();
            } else {
                m_o.append(c);
            }
        }
    }

    Marker readMarker()
    {
        skipWhitespace();
        const int start = m_i;
        int end = skipPastCommentEnd();
        while (end > start && isSpace(m_t[end - 1]))
            --end;
        const QByteArray text(m_t + start, end - start);
        if (text == "hdpi")
            return Marker::Round;
        if (text == "hdpi-u")
            return Marker::RoundUp;
        if (text == "hdpi-d")
            return Marker::RoundDown;
        return Marker::None;
    }

    void readNumber(Marker marker)
    {
        skipWhitespace();
        const int start = m_i;
        while (m_i < m_n && (std::isdigit(static_cast<unsigned char>(m_t[m_i])) || m_t[m_i] == '-' || m_t[m_i] == '.'))
            ++m_i;
        if (m_i == start)
            return;
        const double value = QByteArray(m_t + start, m_i - start).toDouble() * m_dpi;
        int scaled = 0;
        switch (marker) {
        case Marker::RoundUp:
            scaled = int(std::ceil(value));
            break;
        case Marker::RoundDown:
            scaled = int(std::floor(value));
            break;
        default:
            scaled = tvc::dpi::roundHalfUp(value);
            break;
        }
        m_o.append(QByteArray::number(scaled));
    }

    const double m_dpi;
    const char *const m_t;
    const int m_n;
    int m_i = 0;
    QByteArray m_o;
};

} // namespace

TVCThemeManager::TVCThemeManager() = default;

TVCThemeManager::~TVCThemeManager() = default;

TVCThemeManager *TVCThemeManager::instance()
{
    static TVCThemeManager manager;
    return &manager;
}

QString TVCThemeManager::loadCss(double dpi, const QByteArray &name)
{
    tvc_debug(false, kModule, __FILE__, __LINE__, 1, "load css, name: %s", name.constData());

    QString css;
    if (findCachedCss(css, dpi, name))
        return css;

    char path[256];
    std::snprintf(path, sizeof(path), ":/css/%s.css", name.constData());
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) {
        tvc_error(false, kModule, __FILE__, __LINE__, 1, "can't load css, name: %s", name.constData());
        return QString();
    }
    css = preprocessCss(dpi, file.readAll());
    addCachedCss(dpi, name, css);
    return css;
}

QString TVCThemeManager::loadCss(double dpi, const QList<QByteArray> &names)
{
    QString css;
    for (const QByteArray &name : names)
        css += loadCss(dpi, name);
    return css;
}

QString TVCThemeManager::preprocessCss(double dpi, const QByteArray &css) const
{
    if (css.isEmpty())
        return QString();
    return QString::fromUtf8(CssRewriter(dpi, css).run());
}

QString TVCThemeManager::preprocessCss(double dpi, const QString &css) const
{
    return preprocessCss(dpi, css.toUtf8());
}

bool TVCThemeManager::findCachedCss(QString &css, double dpi, const QByteArray &name) const
{
    QReadLocker locker(&m_lock);
    auto it = m_cache.find(CacheKey(name, cacheDpi(dpi)));
    if (it == m_cache.end())
        return false;
    css = it->second;
    return true;
}

void TVCThemeManager::addCachedCss(double dpi, const QByteArray &name, const QString &css)
{
    QWriteLocker locker(&m_lock);
    m_cache[CacheKey(name, cacheDpi(dpi))] = css;
}

bool TVCThemeManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ParentChange && watched->isWidgetType())
        emit parentChange(static_cast<QWidget *>(watched));
    return false;
}
