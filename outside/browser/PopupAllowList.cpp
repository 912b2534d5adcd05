/*
 * Turns wildcard patterns into anchored expressions and tests pop-up addresses against them,
 * clearing out entries whose owner has gone before each answer.
 */
#include "PopupAllowList.h"

#include <QStringList>

void PopupAllowList::add(const QString &pattern, QObject *owner)
{
    if (pattern.isEmpty()) {
        return;
    }
    // Escaping the pieces between the stars keeps other characters literal: a.b* splits into a.b
    // and an empty piece and becomes a\.b.* in the expression.
    QStringList literals = pattern.split(QLatin1Char('*'));
    for (QString &literal : literals) {
        literal = QRegularExpression::escape(literal);
    }
    Entry entry;
    entry.pattern = QRegularExpression(QRegularExpression::anchoredPattern(literals.join(QStringLiteral(".*"))),
                                       QRegularExpression::DotMatchesEverythingOption);
    entry.owner = owner;
    // Tells an entry made without an owner, which stays, from one whose owner has died; both have
    // a null pointer.
    entry.owned = owner != nullptr;
    m_entries.append(entry);
}

bool PopupAllowList::allows(const QUrl &url)
{
    dropOrphans();
    const QString address = url.toString(QUrl::FullyEncoded);
    for (const Entry &entry : qAsConst(m_entries)) {
        if (entry.pattern.match(address).hasMatch()) {
            return true;
        }
    }
    return false;
}

bool PopupAllowList::isEmpty()
{
    dropOrphans();
    return m_entries.isEmpty();
}

void PopupAllowList::dropOrphans()
{
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i).owned && !m_entries.at(i).owner) {
            m_entries.removeAt(i);
        }
    }
}
