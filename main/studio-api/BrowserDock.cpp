#include "BrowserDock.h"

#include "browser-panel.h"

#include <QCloseEvent>

BrowserDock::BrowserDock() : TVCDock(nullptr) {}

BrowserDock::~BrowserDock()
{
    delete browserWidget.data();
}

void BrowserDock::SetBrowserWidget(QCefWidget *widget)
{
    if (browserWidget && browserWidget != widget)
        delete browserWidget.data();
    // The dock keeps its own title: a page widget has none.
    const QString title = windowTitle();
    setWidget(widget);
    if (widget && widget->windowTitle().isEmpty())
        setWindowTitle(title);
    browserWidget = widget;
}

void BrowserDock::closeEvent(QCloseEvent *event)
{
    TVCDock::closeEvent(event);
    // The dock's handling hides it and refuses the close; a close that went through all the
    // same ends the page.
    if (event->isAccepted() && browserWidget)
        delete browserWidget.data();
}

namespace {

// json11's string form: the escapes it writes, everything else as UTF-8 bytes.
void appendJsonString(QByteArray &out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    out += '"';
    for (int i = 0; i < bytes.size(); ++i) {
        const char ch = bytes.at(i);
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\\') {
            out += "\\\\";
        } else if (ch == '"') {
            out += "\\\"";
        } else if (ch == '\b') {
            out += "\\b";
        } else if (ch == '\f') {
            out += "\\f";
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (byte <= 0x1f) {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        } else if (byte == 0xe2 && i + 2 < bytes.size() && static_cast<unsigned char>(bytes.at(i + 1)) == 0x80
                   && (static_cast<unsigned char>(bytes.at(i + 2)) == 0xa8
                       || static_cast<unsigned char>(bytes.at(i + 2)) == 0xa9)) {
            // The line and paragraph separators, which JavaScript does not take raw in strings.
            out += static_cast<unsigned char>(bytes.at(i + 2)) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += ch;
        }
    }
    out += '"';
}

} // namespace

QString ExtraBrowserDocksJson(const QList<QPair<QString, QString>> &titlesAndUrls)
{
    QByteArray out = "[";
    for (int i = 0; i < titlesAndUrls.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += "{\"title\": ";
        appendJsonString(out, titlesAndUrls.at(i).first);
        out += ", \"url\": ";
        appendJsonString(out, titlesAndUrls.at(i).second);
        out += "}";
    }
    out += "]";
    return QString::fromUtf8(out);
}
