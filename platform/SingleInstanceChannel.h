// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace ot {

// How a later start reaches the copy that already runs: the running copy
// listens on a local socket (SingleInstanceLock::channelName()), a later start
// asks it to bring its window forward and ends. A local socket works the same
// on every desktop, with or without a session bus.
class SingleInstanceChannel final : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstanceChannel(QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    // The running copy: listens on `name` (a socket left by a copy that died
    // is replaced). False when it cannot listen; a later start then falls
    // back to its message.
    bool listen(const QString& name);

    // Brings the program forward when asked and says what it did (for
    // instance the object name of the window now in front); an empty answer
    // means nothing could be shown. It gets the later start's activation
    // token (the desktop's permission to take the focus, empty when it had
    // none). Until one is set, a request is answered as not shown.
    using Handler = std::function<QString(const QByteArray& activationToken)>;
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // A later start: asks the copy listening on `name` to come forward, with
    // the activation token that its own start was given, and waits for the
    // answer for at most `timeoutMs`, running the event loop. The running
    // copy's answer; an empty text when no copy answered (none listens, it
    // hangs) or it showed nothing.
    static QString askToShow(const QString& name, int timeoutMs,
                             const QByteArray& activationToken = {});

    // The request a later start sends: this word, a blank and the token, one
    // line.
    static constexpr char kShowRequest[] = "show";

private:
    void onNewConnection();

    QLocalServer* m_server;
    Handler m_handler;
};

} // namespace ot
