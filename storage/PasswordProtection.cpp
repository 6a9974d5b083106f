// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordProtection.h"

#include "platform/CredentialStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <sodium.h>

#include <functional>
#include <mutex>
#include <utility>

namespace ot {

namespace {

constexpr qsizetype kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr qsizetype kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr qsizetype kMacBytes = crypto_secretbox_MACBYTES;
static_assert(kKeyBytes == 32, "a 256-bit key");

const QString kService = QStringLiteral("Ostrel Tarvex");
const QString kKeyName = QStringLiteral("password-protection-key");
const QString kKeyFileName = QStringLiteral("password.key");
// Beside the key file, empty: the key lives in the credential store, so a
// session that cannot reach the store must not make another one.
const QString kKeyInStoreName = QStringLiteral("key-in-credential-store");
// Beside the key file, empty: the user chose the key file when the store
// did not take the key; it is kept, and the store is not asked to take it.
const QString kKeyFileChosenName = QStringLiteral("key-file-chosen");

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

// What one fetch of the key found out; committed to the state at its end.
struct LoadedKey
{
    QList<QByteArray> keys; // keys[0] seals; every one is tried to open
    QString error;          // why there is no key
    QString location;
    QString notice;
    // Read from the key file while the store is empty: storing a password
    // looks again, to give the store this key.
    bool readOnly = false;

    void wipe()
    {
        for (QByteArray& key : keys)
            Wipe(key);
        keys.clear();
    }
};

using Waiter = std::pair<QPointer<QObject>, std::function<void()>>;

// Everything about the key, behind one lock. The lock is never held while
// the credential store is asked: a fetch marks itself `loading`, works on its
// own copy and commits at the end, so a caller meanwhile (another handler of
// the window thread, say) gets "still being fetched" instead of waiting.
struct KeyState
{
    std::mutex mutex;
    bool loaded = false;
    bool loading = false;
    quint64 generation = 0; // a fetch that started before a reset commits nothing
    LoadedKey key;
    std::shared_ptr<CredentialStore> store;
    QString configFolder;
    QList<Waiter> waiters;
    // A look for the key only to read found none: reads do not ask again
    // this run; storing a password still makes one.
    bool readSettled = false;
    QString readError;
    // The store did not take a new key (the user cancelled its prompt, or it
    // refused) this run: it is not asked again until the program starts anew.
    bool storeDeclined = false;
    std::function<bool(const QString&)> keyFileOffer;

    void forget()
    {
        key.wipe();
        key = LoadedKey{};
        loaded = false;
        loading = false;
        readSettled = false;
        readError.clear();
        storeDeclined = false;
        ++generation;
        waiters.clear();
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

bool HasMark(const QString& folder, const QString& name)
{
    return QFileInfo::exists(folder + QLatin1Char('/') + name);
}

// Leaves an empty marker file in the key file's folder; a folder that cannot
// be made or written only loses the marker.
void SetMark(const QString& folder, const QString& name)
{
    if (HasMark(folder, name) || (!QDir(folder).exists() && !QDir().mkpath(folder)))
        return;
    QFile file(folder + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly, kOwnerFile))
        file.close();
}

enum class FileKey
{
    Missing,
    Valid,
    Unreadable, // there, but it cannot be read now: it may well hold the key
    NotAKey     // read, and it is not a key
};

FileKey ReadKeyFile(const QString& path, QByteArray* key, QString* why = nullptr)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileKey::Missing;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = info.isDir() ? QStringLiteral("it is a folder") : file.errorString();
        return FileKey::Unreadable;
    }
    QByteArray bytes = file.read(kKeyBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        Wipe(bytes);
        if (why)
            *why = file.errorString();
        return FileKey::Unreadable;
    }
    if (bytes.size() != kKeyBytes) {
        Wipe(bytes);
        return FileKey::NotAKey;
    }
    if (file.permissions() & kOthers)
        file.setPermissions(kOwnerFile);
    *key = bytes;
    Wipe(bytes);
    return FileKey::Valid;
}

// Creates the key file with a new key, readable by the user alone from the
// first byte on: written under another name with mode 0600, then renamed.
// A file already at `path` is never replaced.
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
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return QStringLiteral("cannot rename %1").arg(Native(temporary));
    }
    return {};
}

// Moves a file that is not a key out of the way, never deleting it: it may
// be the user's own. Returns the new path, or an empty text.
QString MoveAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 0; n < 100; ++n) {
        const QString target = path + QStringLiteral(".not-a-key-") + stamp +
                               (n > 0 ? QStringLiteral("-%1").arg(n) : QString());
        if (!QFileInfo::exists(target) && QFile::rename(path, target))
            return target;
    }
    return {};
}

// The inputs and the result of one fetch.
struct KeyLoad
{
    std::shared_ptr<CredentialStore> store;
    QString folder;
    QString keyFile;
    quint64 generation = 0;
    LoadedKey out;
    QByteArray toWrite; // the key the store is to keep
    bool fromFile = false;
    bool forStoring = true;         // false: only to read; no key is made
    bool storeDeclined = false;     // the store already declined a key this run
    bool settledForReading = false; // a look to read that found no key
    bool declinedNow = false;       // the store declined the key just now
    bool storeUnreachable = false;  // it did not answer at all (no bus, say)
    std::function<bool(const QString&)> keyFileOffer;
};

// No credential store: the key lives in the key file.
void UseKeyFile(KeyLoad& l, const QString& reason)
{
    const QString path = l.keyFile;
    QByteArray key;
    QString why;
    const FileKey found = ReadKeyFile(path, &key, &why);
    if (found == FileKey::Valid) {
        l.out.keys = {key};
        l.out.location = Native(path);
        Wipe(key);
        return;
    }
    if (found == FileKey::Unreadable) {
        // It may hold the key of every saved password: left alone, and
        // nothing is protected until it can be read.
        l.out.error = QStringLiteral("Passwords cannot be protected: no credential store could be "
                                     "reached (%1), and the key file %2 cannot be read (%3). It "
                                     "has been left as it is; make it readable and start the "
                                     "program again.")
                          .arg(reason, Native(path), why);
        return;
    }
    // Known to be kept in a store that does not answer here: the reason to
    // give. (A store that answers without the key has lost it, or declined a
    // new one: then it is no longer where the key is.)
    const bool keyOutOfReach = l.storeUnreachable && HasMark(l.folder, kKeyInStoreName);
    if (!l.forStoring) {
        // Only reading: a new key would open nothing that is stored. Where
        // the key is known to be in the store, that is the reason to give;
        // otherwise the values that cannot be opened say so themselves.
        l.settledForReading = true;
        if (keyOutOfReach)
            l.out.error = QStringLiteral("The saved passwords cannot be read here: their key is "
                                         "kept in %1, which cannot be reached (%2). Run the "
                                         "program in your desktop session, or give the password "
                                         "another way (the command line's --password-file).")
                              .arg(l.store->displayName(), reason);
        return;
    }
    if (found == FileKey::Missing && keyOutOfReach) {
        // The key that protects the saved passwords is in the store: a
        // second one here would leave them unreadable wherever it is used.
        l.out.error = QStringLiteral("Passwords cannot be protected here: their key is kept in "
                                     "%1, which cannot be reached (%2). No second key is made. "
                                     "Run the program in your desktop session, or give the "
                                     "password another way (the command line's "
                                     "--password-file).")
                          .arg(l.store->displayName(), reason);
        return;
    }
    QString movedTo;
    if (found == FileKey::NotAKey) {
        movedTo = MoveAside(path);
        if (movedTo.isEmpty()) {
            l.out.error = QStringLiteral("Passwords cannot be protected: no credential store could "
                                         "be reached (%1), and the file %2 holds no key and could "
                                         "not be moved aside.")
                              .arg(reason, Native(path));
            return;
        }
    }
    key = RandomBytes(kKeyBytes);
    const QString error = CreateKeyFile(l.folder, path, key);
    if (!error.isEmpty()) {
        Wipe(key);
        l.out.error = QStringLiteral("Passwords cannot be protected: no credential store could be "
                                     "reached (%1), and the key file %2 could not be written (%3).")
                          .arg(reason, Native(path), error);
        return;
    }
    l.out.keys = {key};
    l.out.location = Native(path);
    Wipe(key);
    l.out.notice = QStringLiteral("No credential store could be reached (%1). Your server "
                                  "passwords are therefore protected with a key kept in the file "
                                  "%2, which only your user account can read. Keep this file "
                                  "private, and keep it: without it the saved passwords cannot be "
                                  "read back.")
                       .arg(reason, Native(path));
    if (!movedTo.isEmpty())
        l.out.notice += QStringLiteral(" The earlier key file was damaged (it held no key); it has "
                                       "been moved to %1. Passwords saved with it must be entered "
                                       "again.")
                            .arg(Native(movedTo));
}

void OfferKeyFile(KeyLoad& l, const QString& reason);

// The answer of a store known to hold no key, without asking it.
CredentialStore::ReadResult NoKeyInStore()
{
    return {CredentialStore::Status::NotFound, {}, {}};
}

// After the store's answer: true when the store holds no key yet and is to
// keep `l.toWrite`; otherwise the fetch is over.
bool AfterRead(KeyLoad& l, const CredentialStore::ReadResult& read)
{
    if (read.status == CredentialStore::Status::Found) {
        if (read.secret.size() != kKeyBytes) {
            // Never overwrite what the store holds; use the file instead.
            UseKeyFile(
                l, QStringLiteral("the key that %1 holds is damaged").arg(l.store->displayName()));
            return false;
        }
        l.out.keys = {read.secret};
        l.out.location = l.store->displayName();
        SetMark(l.folder, kKeyInStoreName);
        // A key file left from a run without a store still opens the values
        // saved during that run.
        QByteArray fileKey;
        if (ReadKeyFile(l.keyFile, &fileKey) == FileKey::Valid && fileKey != read.secret)
            l.out.keys.append(fileKey);
        Wipe(fileKey);
        return false;
    }
    if (read.status == CredentialStore::Status::Unavailable) {
        l.storeUnreachable = true;
        UseKeyFile(l, read.error.isEmpty() ? QStringLiteral("no answer") : read.error);
        return false;
    }
    // The store holds no key. A key file chosen by the user, or one made
    // after the store declined this run, is used as it is: the store is not
    // asked to take it (it would ask the user once more).
    if (!l.forStoring || l.storeDeclined || HasMark(l.folder, kKeyFileChosenName)) {
        QByteArray fileKey;
        if (ReadKeyFile(l.keyFile, &fileKey) == FileKey::Valid) {
            l.out.keys = {fileKey};
            l.out.location = Native(l.keyFile);
            l.out.readOnly = !l.forStoring;
            Wipe(fileKey);
            return false;
        }
        if (!l.forStoring) {
            // Nothing here was protected with a key of this account: the
            // values say so themselves (lost).
            l.settledForReading = true;
            return false;
        }
        if (l.storeDeclined) {
            OfferKeyFile(l, QStringLiteral("%1 did not take the key earlier in this run")
                                .arg(l.store->displayName()));
            return false;
        }
    }

    // The store answers but holds no key yet: give it the key file's key when
    // there is one (so saved values stay readable), else a new one. A key
    // file that cannot be read now may hold that key: nothing new is made.
    QString why;
    const FileKey found = ReadKeyFile(l.keyFile, &l.toWrite, &why);
    if (found == FileKey::Unreadable) {
        l.out.error = QStringLiteral("Passwords cannot be protected: the key file %1 cannot be "
                                     "read (%2). It has been left as it is; make it readable and "
                                     "start the program again.")
                          .arg(Native(l.keyFile), why);
        return false;
    }
    l.fromFile = found == FileKey::Valid;
    if (!l.fromFile)
        l.toWrite = RandomBytes(kKeyBytes);
    return true;
}

// The store did not take a new key: the key file is offered in its place.
void OfferKeyFile(KeyLoad& l, const QString& reason)
{
    l.declinedNow = true;
    if (l.keyFileOffer && !l.keyFileOffer(reason)) {
        l.out.error = QStringLiteral("Passwords cannot be protected: %1. Nothing has been saved "
                                     "with a password.")
                          .arg(reason);
        l.settledForReading = true;
        return;
    }
    if (l.keyFileOffer)
        SetMark(l.folder, kKeyFileChosenName);
    UseKeyFile(l, reason);
}

void AfterWrite(KeyLoad& l, const QString& error)
{
    if (!error.isEmpty()) {
        Wipe(l.toWrite);
        // Not asked again this run: the user may have cancelled its prompt.
        OfferKeyFile(
            l, QStringLiteral("%1 did not take the key (%2)").arg(l.store->displayName(), error));
        return;
    }
    l.out.keys = {l.toWrite};
    l.out.location = l.store->displayName();
    SetMark(l.folder, kKeyInStoreName);
    Wipe(l.toWrite);
    // The store keeps the key now; the file's copy is no longer needed.
    if (l.fromFile && QFile::remove(l.keyFile)) {
        l.out.notice = QStringLiteral("Your server passwords are now protected by a key kept in "
                                      "%1. The key file %2 is no longer needed and has been "
                                      "removed.")
                           .arg(l.store->displayName(), Native(l.keyFile));
    }
}

// Marks the state loading and gives a fetch its inputs. Under the lock.
KeyLoad BeginLoad(KeyState& s, bool forStoring)
{
    s.loading = true;
    if (!s.store)
        s.store = CreateSystemCredentialStore(kService);
    KeyLoad l;
    l.store = s.store;
    l.folder = ConfigFolder(s);
    l.keyFile = KeyFile(s);
    l.generation = s.generation;
    l.forStoring = forStoring;
    l.storeDeclined = s.storeDeclined;
    l.keyFileOffer = s.keyFileOffer;
    return l;
}

// Commits a fetch and hands back the waiters to tell. Under the lock.
QList<Waiter> CommitLoad(KeyState& s, KeyLoad& l)
{
    if (l.generation != s.generation) {
        l.out.wipe();
        return {};
    }
    s.loading = false;
    s.storeDeclined = s.storeDeclined || l.declinedNow;
    if (l.settledForReading) {
        // No key to read with: reads stop asking, storing asks once more.
        s.readSettled = true;
        s.readError = l.out.error;
        s.key.notice = l.out.notice;
        return std::exchange(s.waiters, {});
    }
    s.key = std::move(l.out);
    s.loaded = true;
    return std::exchange(s.waiters, {});
}

void Tell(const QList<Waiter>& waiters)
{
    for (const Waiter& w : waiters)
        if (w.first)
            w.second();
}

// The whole fetch, waiting for the store. Called with `lock` held; returns
// with it held and the state loaded, or false when a fetch is under way.
bool LoadNow(std::unique_lock<std::mutex>& lock, bool forStoring)
{
    KeyState& s = State();
    if (s.loaded && !(forStoring && s.key.readOnly))
        return true;
    if (s.loading || (!forStoring && s.readSettled))
        return s.loaded;
    KeyLoad l = BeginLoad(s, forStoring);
    lock.unlock();
    if (!SodiumReady())
        l.out.error = QStringLiteral("Passwords cannot be protected: libsodium failed to start.");
    else if (AfterRead(l, l.storeDeclined ? NoKeyInStore() : l.store->readKey(kKeyName)))
        AfterWrite(l, l.store->writeKey(kKeyName, l.toWrite));
    lock.lock();
    const QList<Waiter> waiters = CommitLoad(s, l);
    if (!waiters.isEmpty()) {
        lock.unlock();
        Tell(waiters);
        lock.lock();
    }
    return s.loaded;
}

void FinishAsync(const std::shared_ptr<KeyLoad>& l)
{
    KeyState& s = State();
    std::unique_lock lock(s.mutex);
    const QList<Waiter> waiters = CommitLoad(s, *l);
    lock.unlock();
    Tell(waiters);
}

} // namespace

std::optional<QByteArray> ProtectPassword(const QByteArray& plain, QString* error)
{
    if (plain.isEmpty())
        return QByteArray();
    KeyState& s = State();
    std::unique_lock lock(s.mutex);
    if (!LoadNow(lock, true) || s.key.keys.isEmpty()) {
        if (error)
            *error = s.loading  ? QStringLiteral("The password key is still being fetched.")
                     : s.loaded ? s.key.error
                                : s.readError;
        return std::nullopt;
    }
    QByteArray sealed(kNonceBytes + kMacBytes + plain.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, kNonceBytes);
    crypto_secretbox_easy(out + kNonceBytes, reinterpret_cast<const unsigned char*>(plain.data()),
                          quint64(plain.size()), out,
                          reinterpret_cast<const unsigned char*>(s.key.keys.front().constData()));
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
    std::unique_lock lock(s.mutex);
    if (LoadNow(lock, false)) {
        const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
        QByteArray plain(sealed.size() - kNonceBytes - kMacBytes, Qt::Uninitialized);
        for (const QByteArray& key : s.key.keys) {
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

bool PasswordProtection::ensureKey(QString* error, KeyUse use)
{
    KeyState& s = State();
    std::unique_lock lock(s.mutex);
    const bool ready = LoadNow(lock, use == KeyUse::Store) && !s.key.keys.isEmpty();
    if (!ready && error)
        *error = s.loading  ? QStringLiteral("The password key is still being fetched.")
                 : s.loaded ? s.key.error
                            : s.readError;
    return ready;
}

bool PasswordProtection::keyReady(KeyUse use)
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    if (use == KeyUse::Read)
        return s.loaded || s.readSettled;
    return s.loaded && !s.key.readOnly;
}

void PasswordProtection::fetchKey(QObject* context, std::function<void()> done, KeyUse use)
{
    KeyState& s = State();
    std::unique_lock lock(s.mutex);
    const bool ready =
        use == KeyUse::Read ? s.loaded || s.readSettled : s.loaded && !s.key.readOnly;
    if (ready) {
        lock.unlock();
        done();
        return;
    }
    s.waiters.append({QPointer<QObject>(context), std::move(done)});
    if (s.loading)
        return;
    auto l = std::make_shared<KeyLoad>(BeginLoad(s, use == KeyUse::Store));
    lock.unlock();
    if (!SodiumReady()) {
        l->out.error = QStringLiteral("Passwords cannot be protected: libsodium failed to start.");
        FinishAsync(l);
        return;
    }
    auto afterRead = [l](const CredentialStore::ReadResult& read) {
        if (!AfterRead(*l, read)) {
            FinishAsync(l);
            return;
        }
        l->store->writeKeyAsync(kKeyName, l->toWrite, [l](const QString& error) {
            AfterWrite(*l, error);
            FinishAsync(l);
        });
    };
    // A store that declined the key this run is not asked again.
    if (l->storeDeclined)
        afterRead(NoKeyInStore());
    else
        l->store->readKeyAsync(kKeyName, afterRead);
}

bool PasswordProtection::keyArrived()
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    return s.loaded;
}

QString PasswordProtection::keyError()
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    return s.loaded && s.key.keys.isEmpty() ? s.key.error : QString();
}

QString PasswordProtection::keyProblem()
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.loaded)
        return s.key.keys.isEmpty() ? s.key.error : QString();
    return s.readError;
}

void PasswordProtection::setKeyFileOffer(std::function<bool(const QString& reason)> offer)
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    s.keyFileOffer = std::move(offer);
}

QString PasswordProtection::takeNotice()
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.key.notice, QString());
}

QString PasswordProtection::keyLocation()
{
    KeyState& s = State();
    std::lock_guard lock(s.mutex);
    return s.key.location;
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
    s.store = std::shared_ptr<CredentialStore>(std::move(store));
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

bool PasswordProtection::exportKey(const QString& path, QString* error)
{
    if (!ensureKey(error, KeyUse::Read))
        return false;
    KeyState& s = State();
    std::unique_lock lock(s.mutex);
    if (s.key.keys.isEmpty()) {
        *error = QStringLiteral("There is no password key to export.");
        return false;
    }
    const QByteArray key = s.key.keys.first();
    lock.unlock();
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        *error = QStringLiteral("%1 is there already: it is not replaced").arg(Native(path));
        return false;
    }
    QByteArray copy = key;
    const QString written = CreateKeyFile(QFileInfo(path).absolutePath(), path, copy);
    Wipe(copy);
    if (!written.isEmpty()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(Native(path), written);
        return false;
    }
    return true;
}

bool PasswordProtection::useBackgroundKey(const QString& path, QString* error)
{
    if (!SodiumReady()) {
        *error = QStringLiteral("Passwords cannot be opened: libsodium failed to start.");
        return false;
    }
    const QFileInfo info(path);
    if (info.exists() && (QFile::permissions(path) & kOthers)) {
        *error = QStringLiteral("%1 may be read by others: keep it for its owner alone "
                                "(chmod 600)")
                     .arg(Native(path));
        return false;
    }
    QByteArray key;
    QString why;
    switch (ReadKeyFile(path, &key, &why)) {
    case FileKey::Valid:
        break;
    case FileKey::Missing:
        *error = QStringLiteral("%1 does not exist").arg(Native(path));
        return false;
    case FileKey::Unreadable:
        *error = QStringLiteral("Cannot read %1: %2").arg(Native(path), why);
        return false;
    case FileKey::NotAKey:
        *error = QStringLiteral("%1 holds no password key").arg(Native(path));
        return false;
    }
    KeyState& s = State();
    std::unique_lock lock(s.mutex);
    s.forget();
    s.key.keys = {key};
    s.key.location = Native(path);
    s.key.readOnly = true;
    s.loaded = true;
    Wipe(key);
    return true;
}

} // namespace ot
