// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordProtection.h"

#include "platform/CredentialStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <mutex>

namespace ot {

namespace {

constexpr qsizetype kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr qsizetype kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr qsizetype kMacBytes = crypto_secretbox_MACBYTES;
static_assert(kKeyBytes == 32, "a 256-bit key");

const QString kService = QStringLiteral("Ostrel Tarvex");
const QString kKeyName = QStringLiteral("password-protection-key");
const QString kKeyFileName = QStringLiteral("password.key");

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

void Wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

QByteArray RandomBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(count));
    return bytes;
}

// Everything about the key, behind one lock. The lock is recursive because a
// credential store waits in a local event loop, where another handler on the
// same thread might ask for the key; such a nested request gets no key rather
// than a deadlock.
struct KeyState
{
    std::recursive_mutex mutex;
    bool loaded = false;
    bool loading = false;
    QList<QByteArray> keys; // keys[0] seals; every one is tried to open
    QString error;          // why there is no key
    QString location;
    QString notice;
    std::unique_ptr<CredentialStore> store;
    QString configFolder;

    void forget()
    {
        for (QByteArray& key : keys)
            Wipe(key);
        keys.clear();
        loaded = false;
        error.clear();
        location.clear();
        notice.clear();
    }
};

KeyState& State()
{
    static KeyState state;
    return state;
}

QString ConfigFolder(const KeyState& s)
{
    if (!s.configFolder.isEmpty())
        return s.configFolder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ostrel-tarvex");
}

QString KeyFile(const KeyState& s)
{
    return ConfigFolder(s) + QLatin1Char('/') + kKeyFileName;
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

enum class FileKey
{
    Missing,
    Valid,
    Damaged
};

FileKey ReadKeyFile(const QString& path, QByteArray* key)
{
    QFile file(path);
    if (!file.exists())
        return FileKey::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return FileKey::Damaged;
    QByteArray bytes = file.read(kKeyBytes + 1);
    if (bytes.size() != kKeyBytes) {
        Wipe(bytes);
        return FileKey::Damaged;
    }
    if (file.permissions() & kOthers)
        file.setPermissions(kOwnerFile);
    *key = bytes;
    Wipe(bytes);
    return FileKey::Valid;
}

// Creates the key file with a new key, readable by the user alone from the
// first byte on: written under another name with mode 0600, then renamed.
QString CreateKeyFile(const QString& folder, const QString& path, const QByteArray& key)
{
    QDir dir(folder);
    if (!dir.exists()) {
        QDir parent = QFileInfo(folder).dir();
        if (!parent.exists() && !QDir().mkpath(parent.absolutePath()))
            return QStringLiteral("cannot create the folder %1").arg(Native(parent.absolutePath()));
        if (!QDir().mkdir(folder, kOwnerFolder))
            return QStringLiteral("cannot create the folder %1").arg(Native(folder));
    }
    if (QFile::permissions(folder) & kOthers)
        QFile::setPermissions(folder, kOwnerFolder);

    const QString temporary = path + QStringLiteral(".new");
    QFile::remove(temporary);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerFile))
        return file.errorString();
    file.setPermissions(kOwnerFile);
    if (file.write(key) != key.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        QFile::remove(temporary);
        return error;
    }
    file.close();
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return QStringLiteral("cannot rename %1").arg(Native(temporary));
    }
    return {};
}

// No credential store: the key lives in the key file.
void UseKeyFile(KeyState& s, const QString& reason)
{
    const QString folder = ConfigFolder(s);
    const QString path = KeyFile(s);
    QByteArray key;
    const FileKey found = ReadKeyFile(path, &key);
    if (found == FileKey::Valid) {
        s.keys = {key};
        s.location = Native(path);
        Wipe(key);
        return;
    }
    key = RandomBytes(kKeyBytes);
    const QString error = CreateKeyFile(folder, path, key);
    if (!error.isEmpty()) {
        Wipe(key);
        s.error = QStringLiteral("Passwords cannot be protected: no credential store could be "
                                 "reached (%1), and the key file %2 could not be written (%3).")
                      .arg(reason, Native(path), error);
        return;
    }
    s.keys = {key};
    s.location = Native(path);
    Wipe(key);
    s.notice = QStringLiteral("No credential store could be reached (%1). Your server passwords "
                              "are therefore protected with a key kept in the file %2, which only "
                              "your user account can read. Keep this file private, and keep it: "
                              "without it the saved passwords cannot be read back.")
                   .arg(reason, Native(path));
    if (found == FileKey::Damaged)
        s.notice += QStringLiteral(" The earlier key file was damaged and has been replaced; "
                                   "passwords saved with it must be entered again.");
}

void LoadKey(KeyState& s)
{
    if (!SodiumReady()) {
        s.error = QStringLiteral("Passwords cannot be protected: libsodium failed to start.");
        return;
    }
    if (!s.store)
        s.store = CreateSystemCredentialStore(kService);

    const CredentialStore::ReadResult read = s.store->readKey(kKeyName);
    if (read.status == CredentialStore::Status::Found) {
        if (read.secret.size() != kKeyBytes) {
            // Never overwrite what the store holds; use the file instead.
            UseKeyFile(
                s, QStringLiteral("the key that %1 holds is damaged").arg(s.store->displayName()));
            return;
        }
        s.keys = {read.secret};
        s.location = s.store->displayName();
        // A key file left from a run without a store still opens the values
        // saved during that run.
        QByteArray fileKey;
        if (ReadKeyFile(KeyFile(s), &fileKey) == FileKey::Valid && fileKey != read.secret)
            s.keys.append(fileKey);
        Wipe(fileKey);
        return;
    }
    if (read.status == CredentialStore::Status::Unavailable) {
        UseKeyFile(s, read.error.isEmpty() ? QStringLiteral("no answer") : read.error);
        return;
    }

    // The store answers but holds no key yet: give it the key file's key when
    // there is one (so saved values stay readable), else a new one.
    QByteArray key;
    const bool fromFile = ReadKeyFile(KeyFile(s), &key) == FileKey::Valid;
    if (!fromFile)
        key = RandomBytes(kKeyBytes);
    const QString error = s.store->writeKey(kKeyName, key);
    if (!error.isEmpty()) {
        Wipe(key);
        UseKeyFile(s, error);
        return;
    }
    s.keys = {key};
    s.location = s.store->displayName();
    Wipe(key);
    if (fromFile && QFile::remove(KeyFile(s))) {
        s.notice = QStringLiteral("Your server passwords are now protected by a key kept in %1. "
                                  "The key file %2 is no longer needed and has been removed.")
                       .arg(s.store->displayName(), Native(KeyFile(s)));
    }
}

// Takes the lock; true with the state ready, false when the key is being
// fetched further up this very thread.
bool Ready(KeyState& s)
{
    if (s.loaded)
        return true;
    if (s.loading)
        return false;
    s.loading = true;
    LoadKey(s);
    s.loading = false;
    s.loaded = true;
    return true;
}

} // namespace

std::optional<QByteArray> ProtectPassword(const QByteArray& plain, QString* error)
{
    if (plain.isEmpty())
        return QByteArray();
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    if (!Ready(s) || s.keys.isEmpty()) {
        if (error)
            *error =
                s.loading ? QStringLiteral("The password key is still being fetched.") : s.error;
        return std::nullopt;
    }
    QByteArray sealed(kNonceBytes + kMacBytes + plain.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, kNonceBytes);
    crypto_secretbox_easy(out + kNonceBytes, reinterpret_cast<const unsigned char*>(plain.data()),
                          quint64(plain.size()), out,
                          reinterpret_cast<const unsigned char*>(s.keys.front().constData()));
    return QByteArray(kProtectedPasswordMarker) + sealed.toBase64();
}

bool IsProtectedPassword(const QByteArray& stored)
{
    return stored.startsWith(kProtectedPasswordMarker);
}

QByteArray UnprotectPassword(const QByteArray& stored, bool* lost)
{
    if (lost)
        *lost = false;
    if (!IsProtectedPassword(stored))
        return stored;
    const auto decoded =
        QByteArray::fromBase64Encoding(stored.mid(qsizetype(sizeof(kProtectedPasswordMarker) - 1)),
                                       QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& sealed = decoded.decoded;
    if (!decoded || sealed.size() < kNonceBytes + kMacBytes) {
        if (lost)
            *lost = true;
        return {};
    }
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    if (Ready(s)) {
        const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
        QByteArray plain(sealed.size() - kNonceBytes - kMacBytes, Qt::Uninitialized);
        for (const QByteArray& key : s.keys) {
            if (crypto_secretbox_open_easy(
                    reinterpret_cast<unsigned char*>(plain.data()), in + kNonceBytes,
                    quint64(sealed.size() - kNonceBytes), in,
                    reinterpret_cast<const unsigned char*>(key.constData())) == 0)
                return plain;
        }
    }
    if (lost)
        *lost = true;
    return {};
}

bool PasswordProtection::ensureKey(QString* error)
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    const bool ready = Ready(s) && !s.keys.isEmpty();
    if (!ready && error)
        *error = s.loading ? QStringLiteral("The password key is still being fetched.") : s.error;
    return ready;
}

QString PasswordProtection::takeNotice()
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.notice, QString());
}

QString PasswordProtection::keyLocation()
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    return s.location;
}

QString PasswordProtection::keyFilePath()
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    return Native(KeyFile(s));
}

void PasswordProtection::setCredentialStore(std::unique_ptr<CredentialStore> store)
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    s.forget();
    s.store = std::move(store);
}

void PasswordProtection::setConfigFolder(const QString& folder)
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    s.forget();
    s.configFolder = folder;
}

void PasswordProtection::reset()
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    s.forget();
}

} // namespace ot
