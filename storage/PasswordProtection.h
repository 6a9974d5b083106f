// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class QObject;

#include <functional>
#include <memory>
#include <optional>

// Protected passwords. The stored form is the marker "otp1:"
// followed by the Base64 of a random nonce and the password sealed with
// libsodium's crypto_secretbox under a random 256-bit key. Base64 holds no
// comma, quote, CR or LF, so a stored value never needs quoting in a table.
//
// The key belongs to the user account and is kept by the platform's
// credential store (QtKeychain). Where no store can be reached, it is kept in
// a key file that only the user can read (folder 0700, file 0600) under the
// user's configuration folder, and the user is told so once (takeNotice).
namespace ot {

class CredentialStore;

inline constexpr char kProtectedPasswordMarker[] = "otp1:";

// The stored form of `plain`; an empty password stays empty. Nothing when no
// key can be had; `error` then says why, and the caller must not write the
// password at all.
std::optional<QByteArray> ProtectPassword(const QByteArray& plain, QString* error = nullptr);

// The plain password of a stored value. A value without the marker is a plain
// password and comes back unchanged. A value with the marker that cannot be
// decrypted (another account, a lost key, damage) is never handed out: the
// result is empty and `*lost` is set.
QByteArray UnprotectPassword(const QByteArray& stored, bool* lost = nullptr);

// Whether `stored` carries the marker.
bool IsProtectedPassword(const QByteArray& stored);

// The key's whereabouts for the run. All functions are thread-safe; the key
// is fetched once per process (or after reset) on first need.
//
// The store is asked only when a password is first stored or read. Reading
// never makes a key (a new key would open nothing stored); storing makes one
// where none exists, but never a second one while the key is known to be
// kept in a store that cannot be reached now.
enum class KeyUse
{
    Read,  // open stored values: the key is looked for, never made
    Store, // protect a value: the key is made when there is none
};

class PasswordProtection final
{
public:
    PasswordProtection() = delete;

    // Fetches the key now, waiting for the credential store (for the command
    // line, which has no window to keep alive). True when passwords can be
    // protected (Store) or opened (Read); otherwise `error` says why. While a
    // fetch started by fetchKey is under way it does not wait and says so.
    static bool ensureKey(QString* error = nullptr, KeyUse use = KeyUse::Store);

    // Fetches the key without waiting (the windows' way): `done` runs on this
    // thread once the fetch for `use` has ended (a key, the fallback, or a
    // reason there is none), unless `context` is gone by then. When nothing
    // is left to fetch, `done` runs before this returns; so it may for a
    // store that answers at once.
    static void fetchKey(QObject* context, std::function<void()> done, KeyUse use = KeyUse::Store);
    // Whether a use would not wait for the store: the key is there, or (to
    // read) the look for it has ended.
    static bool keyReady(KeyUse use);
    // Asked when the credential store does not take a new key (the user
    // cancelled its prompt, or it failed), with the reason in words: true to
    // keep the key in the key file instead (the choice is kept for later
    // runs), false to protect nothing this time. The store is not asked again
    // this run. Without one the key file is used.
    static void setKeyFileOffer(std::function<bool(const QString& reason)> offer);
    // Whether a fetch has ended (with a key or with keyError()).
    static bool keyArrived();
    // Why no password can be protected, once the fetch has ended without a
    // key; empty otherwise.
    static QString keyError();
    // Why the last fetch gave no key to go on with (for either use); empty
    // when there is a key. Asks nothing.
    static QString keyProblem();

    // A message the user must read once: where passwords are protected when a
    // key file had to be created because no credential store could be reached.
    // Returns it the first time only; empty when there is nothing to tell.
    static QString takeNotice();

    // Where the key is kept, in the user's words ("the desktop keyring
    // (Secret Service)" or the key file's path); empty before ensureKey.
    static QString keyLocation();

    // The key file used when no credential store can be reached:
    // <configFolder>/password.key.
    static QString keyFilePath();

    // The background key, for a watcher that runs without a desktop session
    // (a service after a reboot, cron, SSH), where the credential store
    // cannot be reached. exportKey writes the key of the stored passwords,
    // as the credential store (or the key file) holds it, to a new file at
    // `path` for its owner alone; a file already there is never replaced,
    // and no key is made where there is none (a new key would open nothing
    // stored). Whoever can read that file can read every stored password.
    static bool exportKey(const QString& path, QString* error);
    // Takes the key from such a file for this run, without asking the
    // credential store: it opens stored passwords, and storing one still
    // asks the store. Refused when the file may be read or written by the
    // group or others, or holds no key.
    static bool useBackgroundKey(const QString& path, QString* error);

    // Seams, for tests and special front ends. Each forgets the loaded key.
    // The store to ask (default: the system's, service "Ostrel Tarvex").
    static void setCredentialStore(std::unique_ptr<CredentialStore> store);
    // The folder of the key file (default: the generic configuration folder,
    // e.g. ~/.config, plus "/ostrel-tarvex").
    static void setConfigFolder(const QString& folder);
    // Forgets the loaded key (wiped from memory) and any pending notice; the
    // next use fetches it again.
    static void reset();
};

} // namespace ot
