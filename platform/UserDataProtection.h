#pragma once
// Data protected for the current user, kept as text in files the user's other programs can read:
// AES-256-GCM with a random key of the user's own, held as one item of the Secret Service
// (SecretStore, item "user-data-key", made at the first protection). A protected text is
// "tvcp1:" followed by the Base64 of the 12-byte nonce, the cipher text and the 16-byte tag.

#include "tvcplatform_global.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tvc::platform {

// Whether the text carries the protected form's prefix.
TVCPLATFORM_API bool isProtectedText(const QString &text);

// The protected text of the bytes; nullopt when there is no key to be had (no Secret Service),
// so that the caller stores nothing.
TVCPLATFORM_API std::optional<QString> protectForUser(const QByteArray &plain);
TVCPLATFORM_API std::optional<QString> protectForUser(const QString &plain);

// The bytes of a protected text. A text without the prefix is returned unchanged (as UTF-8),
// so values written before protection still read. nullopt for a protected text that cannot be
// opened: no key, another user's key, or changed bytes.
TVCPLATFORM_API std::optional<QByteArray> unprotectForUser(const QString &text);
// The same, read as UTF-8 text.
TVCPLATFORM_API std::optional<QString> unprotectTextForUser(const QString &text);

} // namespace tvc::platform
