// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordKey.h"

#include "Dialogs.h"

#include <QPointer>
#include <QWidget>

namespace ot::ui {

void WithPasswordKey(QWidget* window, KeyUse use, std::function<void()> then,
                     std::function<void()> waited)
{
    if (PasswordProtection::keyReady(use)) {
        // A notice of a key made without a window to say it (the demo's).
        if (const QString notice = PasswordProtection::takeNotice(); !notice.isEmpty())
            Dialogs::instance().message(window, notice, Dialogs::Icon::Information);
        if (waited)
            waited();
        then();
        return;
    }
    PasswordProtection::fetchKey(
        window,
        [guard = QPointer<QWidget>(window), use, then = std::move(then),
         waited = std::move(waited)] {
            if (waited)
                waited();
            if (const QString notice = PasswordProtection::takeNotice(); !notice.isEmpty())
                Dialogs::instance().message(guard, notice, Dialogs::Icon::Information);
            // No key to go on with (the user declined both the store and the
            // key file): said, and nothing is done. A key that could not be
            // had at all is said by what needed it.
            if (!PasswordProtection::keyReady(use)) {
                Dialogs::instance().message(guard, PasswordProtection::keyProblem(),
                                            Dialogs::Icon::Warning);
                return;
            }
            then();
        },
        use);
}

bool OfferKeyFile(const QString& reason)
{
    return Dialogs::instance().question(
        nullptr, QStringLiteral("Keep Passwords In A File"),
        QStringLiteral("Your server passwords cannot be protected by the credential store: %1."
                       "\n\nThey can be protected with a key kept in the file %2 instead, which "
                       "only your user account can read, and which later starts use without "
                       "asking the credential store again. Keep the key in that file?")
            .arg(reason, PasswordProtection::keyFilePath()),
        Dialogs::Icon::Question);
}

} // namespace ot::ui
