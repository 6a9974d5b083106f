// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "watch/WebhookBody.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace ot::cli {

constexpr int kDefaultWatchPeriodS = 10;
constexpr int kMinWatchPeriodS = 2;
constexpr int kMaxWatchPeriodS = 3600;
constexpr int kDefaultSlotListEvery = 6;

// What `watch` is asked to do.
struct WatchOptions
{
    QByteArrayList targets; // empty: every stored server (--all)
    int periodMs = kDefaultWatchPeriodS * 1000;
    int slotListEvery = kDefaultSlotListEvery; // read the slot list every n-th period
    std::optional<QString> eventsFile;         // "-": standard output
    QList<QUrl> webhooks;
    watch::WebhookFormat webhookFormat = watch::WebhookFormat::Json;
    std::optional<QString> webhookSecretFile;
    std::optional<QString> metrics; // ADDRESS:PORT
    std::optional<QString> keyFile; // the background password key
    std::optional<int> timeoutMs;
    QString programDir;
};

struct WatchParseResult
{
    WatchOptions options;
    QString error;
    bool help = false;
};

// Whether the arguments ask for `watch` (after the options that come before
// any action: --program-dir and --timeout).
bool IsWatchAction(const QByteArrayList& args);
WatchParseResult ParseWatchArguments(const QByteArrayList& args);

// The name of the background key among systemd's credentials
// (LoadCredential=password-key:FILE in the unit).
inline constexpr char kWatchKeyCredential[] = "password-key";

// `watch-key export --to FILE`: writes the background key (the exit code).
int RunWatchKey(const QByteArrayList& args);

// Runs the watcher until it is told to stop; the exit code. The event loop
// of the caller's application runs inside.
int RunWatch(const WatchOptions& options);

} // namespace ot::cli
