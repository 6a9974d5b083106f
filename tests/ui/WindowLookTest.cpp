// SPDX-License-Identifier: GPL-3.0-or-later
// Every window and dialog on a real X server at 96 DPI: the title bar shows
// the window's own caption, and no text is cut.
#include "TextFit.h"
#include "WindowsFixture.h"

#include "ui/about/TAboutForm.h"
#include "ui/about/TFunctionsForm.h"
#include "ui/calc/TCalcForm.h"
#include "ui/common/Look.h"
#include "ui/dialogs/TCmdsDialog.h"
#include "ui/main/ConsoleFindDialog.h"
#include "ui/update/TUpdateForm.h"

#include <QComboBox>
#include <QFontInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace ot::test {
namespace {

// One title property of a window as the X server holds it.
QString XTitle(const QWidget* window, const char* property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("-notype"), QLatin1String(property)});
    if (!xprop.waitForFinished(5000))
        return QStringLiteral("<xprop did not answer>");
    const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^\\S+ = \"(.*)\"$")).match(out);
    return m.hasMatch() ? m.captured(1) : out;
}

class WindowLookTest : public WindowsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "this test runs on an X server";
        ui::ApplyApplicationLook(*qApp);
        // Registered again at other scales: the screen has that pixel ratio.
        ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(),
                         qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
        // The carried font, whatever the machine has.
        ASSERT_EQ(QFontInfo(ui::WindowFont()).family(), QStringLiteral("Tahoma"));
        WindowsFixture::SetUp();
    }

    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        WindowsFixture::TearDown();
    }

    // Waits until the window is on screen and its title has reached the
    // X server.
    void expectTitleOnScreen(QWidget* window)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << qPrintable(window->windowTitle());
        const QString wanted = window->windowTitle();
        EXPECT_FALSE(wanted.isEmpty());
        QString seen;
        WaitUntil(
            [&] {
                seen = XTitle(window, "_NET_WM_NAME");
                return seen == wanted;
            },
            3000);
        EXPECT_EQ(seen.toStdString(), wanted.toStdString()) << "_NET_WM_NAME";
        EXPECT_EQ(XTitle(window, "WM_NAME").toStdString(), wanted.toStdString()) << "WM_NAME";
        m_titles.append(wanted);
    }

    // Titles and texts of the window as shown now, on every page.
    void look(QWidget* window)
    {
        expectTitleOnScreen(window);
        m_clipped += ClippedTextsOnEveryPage(window);
    }

    std::unique_ptr<ui::TAboutForm>& m_about = m_windows.aboutForm;
    std::unique_ptr<ui::TUpdateForm>& m_update = m_windows.updateForm;
    std::unique_ptr<ui::TCmdsDialog>& m_cmds = m_windows.cmdsDialog;
    std::unique_ptr<ui::TCalcForm>& m_calc = m_windows.calcForm;
    std::unique_ptr<ui::TFunctionsForm>& m_functions = m_windows.functionsForm;
    QStringList m_titles;
    QStringList m_clipped;
};

TEST_F(WindowLookTest, EveryWindowShowsItsOwnCaptionAndEveryTextFits)
{
    sim::SimServer& server = startServer();
    server.players = {{5, 40, "Alpha Beta"}, {2, 60, "X"}};
    writeServers({{"Bad address", "10.0.0.256", "27960", "modpass", "secret"},
                  {"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    createEveryWindow();
    ASSERT_TRUE(m_main);

    // The connect window, also with its invalid-address message.
    m_connect->show();
    look(m_connect.get());
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_EQ(connectChild<QLineEdit>("SvrIP_Edit")->text(),
              QStringLiteral("Invalid IP address, please revise."));
    m_clipped += ClippedTexts(m_connect.get());

    auto* servers = connectChild<QComboBox>("SvrsCB");
    servers->setCurrentIndex(1);
    emit servers->activated(1);
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return m_main->isVisible() && Watched(*m_main).isIdle(); }));
    look(m_main.get());
    Part<ui::ConsolePanel>(*m_main).Console_Find_IamgeClick();
    ASSERT_TRUE(Part<ui::ConsolePanel>(*m_main).findDialog());
    look(Part<ui::ConsolePanel>(*m_main).findDialog());
    Part<ui::ConsolePanel>(*m_main).findDialog()->hide();

    m_cmds->FTeamBtnClick();
    look(m_cmds.get());
    m_cmds->hide();
    m_cmds->BanUser_BtnClick();
    look(m_cmds.get());
    m_cmds->hide();

    m_list->openServersPage();
    look(m_list.get());
    m_list->hide();
    m_list->openCommandsPage();
    look(m_list.get());
    m_list->hide();

    m_settings->Settings1Click();
    look(m_settings.get());
    m_settings->hide();

    m_calc->VoteCalculator1Click(); // with the warning panel
    look(m_calc.get());
    m_calc->Understand_LabelClick();
    m_clipped += ClippedTexts(m_calc.get());
    m_calc->GearCalculator1Click();
    look(m_calc.get());
    m_calc->hide();

    m_about->About2Click();
    look(m_about.get());
    m_about->hide();
    m_update->show();
    look(m_update.get());
    m_update->hide();
    m_functions->openPage(0); // a picture page, without a caption of its own
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_functions.get()));
    m_functions->hide();

    m_main->hide();
    m_wizard->show();
    look(m_wizard.get());
    m_wizard->hide();

    // A prompt keeps its caption too.
    QInputDialog prompt;
    prompt.setWindowTitle(QStringLiteral("Kick User"));
    prompt.show();
    expectTitleOnScreen(&prompt);

    EXPECT_TRUE(m_titles.contains(QStringLiteral("Ostrel Tarvex - Connect")));
    EXPECT_TRUE(m_titles.contains(QStringLiteral("Ostrel Tarvex - Main (Rcon Mode)")));
    m_clipped.removeDuplicates();
    EXPECT_TRUE(m_clipped.isEmpty()) << qPrintable(m_clipped.join(QLatin1Char('\n')));
}

} // namespace
} // namespace ot::test
