/*
 * Each answer is worked out afresh from registry reads, and testModeOn skips its second read when
 * the first switch is off.
 */
#include "EngineSwitches.h"

#include "Registry.h"

namespace tvc::enginecheck {

namespace {
constexpr int kMaxValueBytes = 128;
}

bool switchOn(const QString &keyPath, const char *valueName)
{
    const QVariant value = tvc::platform::registryValue(keyPath, QString::fromLatin1(valueName));
    if (!value.isValid())
        return false;
    const QByteArray text = value.toString().toUtf8();
    // The limit counts UTF-8 bytes, not characters: 128 still reaches the comparison, 129 does
    // not.
    if (text.size() > kMaxValueBytes)
        return false;
    return text == "true";
}

bool testModeOn(const QString &keyPath)
{
    return switchOn(keyPath, "DevServer") && switchOn(keyPath, "TestMode");
}

} // namespace tvc::enginecheck
