#pragma once
// The base of the per-platform channel handlers that refresh records from a platform's service.
// least form until chhand lands: the interface the store calls; the handler layer grows it.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

class ChannelDataBaseHandler {
public:
    using UpdateCallback = std::function<void(const QList<QVariantMap> &)>;

    virtual ~ChannelDataBaseHandler() = default;
    virtual QString getPlatformName() { return QString(); }
    virtual bool isMultiChildren() { return false; }
    virtual void initialize() {}
    // True when a refresh started; the callback then comes once.
    virtual bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback)
    {
        Q_UNUSED(record)
        Q_UNUSED(callback)
        return false;
    }
    virtual void updateChildrenNames(QList<QVariantMap> &records) { Q_UNUSED(records) }
    virtual void resetData() {}
};
