// SPDX-License-Identifier: GPL-3.0-or-later
// The real message boxes and prompts, offscreen: texts are shown as they are,
// never as markup, and prompts take only 8-bit text.
#include "ui/common/Dialogs.h"
#include "support/TestSupport.h"
#include "ui/common/BringForward.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace ot;

namespace {

// Markup as a web server's reason phrase or a reply could carry it.
const QString kMarkup = QStringLiteral("Error <b>bad</b> <a href=\"x\">gateway</a> &amp; more");

// Runs `inspect` on the modal dialog that `open` shows, then closes it with
// `accept`.
void WithModal(const std::function<void()>& open, const std::function<void(QDialog*)>& inspect,
               bool accept = false)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        seen = true;
        inspect(dialog);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    poll.start();
    QTimer::singleShot(10000, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    open();
    EXPECT_TRUE(seen) << "no dialog was shown";
}

// Every label showing `text` on the dialog shows it as plain text.
void ExpectPlainLabel(QDialog* dialog, const QString& text)
{
    int found = 0;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() != text)
            continue;
        ++found;
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(found, 1) << "the text is not on the dialog as it was given";
}

TEST(QtDialogsTest, MessagesQuestionsAndPromptsShowPlainText)
{
    ui::QtDialogs qt;
    ui::Dialogs& real = qt;
    WithModal([&] { real.message(nullptr, kMarkup, ui::Dialogs::Icon::Error); },
              [](QDialog* box) { ExpectPlainLabel(box, kMarkup); });
    WithModal([&] { real.message(nullptr, kMarkup); },
              [](QDialog* box) { ExpectPlainLabel(box, kMarkup); });
    WithModal([&] { EXPECT_FALSE(real.question(nullptr, QStringLiteral("Q"), kMarkup)); },
              [](QDialog* box) { ExpectPlainLabel(box, kMarkup); });
    WithModal([&] { EXPECT_FALSE(real.input(nullptr, QStringLiteral("P"), kMarkup)); },
              [](QDialog* prompt) { ExpectPlainLabel(prompt, kMarkup); });
}

TEST(QtDialogsTest, PromptRefusesTextOutsideEightBits)
{
    ui::QtDialogs qt;
    ui::Dialogs& real = qt;
    for (const bool password : {false, true}) {
        std::optional<QString> typed;
        WithModal(
            [&] {
                typed = real.input(nullptr, QStringLiteral("Kick User"), QStringLiteral("n"), {},
                                   password);
            },
            [](QDialog* prompt) {
                auto* edit = prompt->findChild<QLineEdit*>();
                ASSERT_TRUE(edit);
                ot::test::TypeText(edit, QString::fromUtf8("3\xc5\x82\xc3\xa9\xe2\x82\xac 4"));
            },
            true);
        // "ł" and "€" are refused as they are typed; "é" is one byte and stays.
        EXPECT_EQ(typed, QString::fromUtf8("3\xc3\xa9 4")) << password;
    }
}

// A password prompt masks what is typed and gives assistive technology
// nothing of it: no value, no length, no text to read or to hear typed.
TEST(QtDialogsTest, PasswordPromptTellsTheAccessibilityBusNothing)
{
    ui::QtDialogs qt;
    ui::Dialogs& real = qt;
    std::optional<QString> typed;
    WithModal(
        [&] {
            typed =
                real.input(nullptr, QStringLiteral("Enter Password"),
                           QStringLiteral("Enter your password to join this server."), {}, true);
        },
        [](QDialog* prompt) {
            ExpectPlainLabel(prompt, QStringLiteral("Enter your password to join this server."));
            auto* edit = prompt->findChild<QLineEdit*>();
            ASSERT_TRUE(edit);
            ot::test::TypeText(edit, QStringLiteral("joinpw"));
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
            ASSERT_TRUE(iface);
            EXPECT_TRUE(iface->state().passwordEdit);
            EXPECT_EQ(iface->text(QAccessible::Value), QString());
            EXPECT_EQ(iface->textInterface(), nullptr);
        },
        true);
    EXPECT_EQ(typed, QStringLiteral("joinpw"));
}

} // namespace

// A later start of the program brings this copy's window forward: the
// window last worked in, restored from the taskbar, or an open box first.
TEST(BringForwardTest, TheWindowLastUsedComesBackOrTheOpenBox)
{
    ui::TrackLastActiveWindow();
    QWidget connect;
    connect.setObjectName(QStringLiteral("ConnectForm"));
    QWidget history;
    history.setObjectName(QStringLiteral("PlayerHistoryForm"));
    EXPECT_EQ(ui::BringProgramForward({&connect}), QString()) << "nothing shown";

    connect.show();
    history.show();
    // The history was worked in last, then minimised: it comes back.
    history.activateWindow();
    ASSERT_TRUE(test::WaitUntil([&] { return history.isActiveWindow(); }));
    history.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(history.isMinimized());
    EXPECT_EQ(ui::BringProgramForward({&connect}), QStringLiteral("PlayerHistoryForm"));
    EXPECT_FALSE(history.isMinimized());
    EXPECT_TRUE(test::WaitUntil([&] { return history.isActiveWindow(); }));

    // The connect window worked in last comes before a named main window
    // that is hidden.
    connect.activateWindow();
    ASSERT_TRUE(test::WaitUntil([&] { return connect.isActiveWindow(); }));
    QWidget hiddenMain;
    EXPECT_EQ(ui::BringProgramForward({&hiddenMain, &history}), QStringLiteral("ConnectForm"));

    // An open box comes first, with its minimised window.
    QString answer;
    WithModal(
        [&] {
            connect.setWindowState(Qt::WindowMinimized);
            QDialog box(&connect);
            box.setObjectName(QStringLiteral("AskBox"));
            box.exec();
        },
        [&](QDialog*) { answer = ui::BringProgramForward({&connect}); });
    EXPECT_EQ(answer, QStringLiteral("AskBox"));
    EXPECT_FALSE(connect.isMinimized());
}
