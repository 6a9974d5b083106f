// SPDX-License-Identifier: GPL-3.0-or-later
// The about window, the hidden picture pages and the program's sounds.
#include "UiFixture.h"

#include "platform/SoundPlayer.h"
#include "ui/about/TAboutForm.h"
#include "ui/about/TFunctionsForm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

using namespace ot;
using namespace ot::test;

namespace {

// These tests drive the sound lookup, the picture pages and the about window through their public
// controls and check what becomes visible. The picture tests go from the centring arithmetic
// alone, to a form opened directly, to pages opened by phrases typed in the main window's command
// box. That last path runs against a simulated server, so the test can also see that a phrase
// never leaves the program as a command.
TEST(PlayWaveResourceTest, FindsSoundsWithoutRegardToCaseAndSkipsMissingOnes)
{
    EXPECT_FALSE(PlayWaveResource(QStringLiteral("NoSuchSound")));
    EXPECT_FALSE(PlayWaveResource(QString()));
    EXPECT_TRUE(PlayWaveResource(QStringLiteral("bos")));
    // A second sound cuts the first off; neither call waits for playback.
    EXPECT_TRUE(PlayWaveResource(QStringLiteral("BLOWIT")));
    // Let the sound load before the test program ends.
    EXPECT_TRUE(WaitUntil([] { return !SoundIsLoading(); }));
}

TEST(TFunctionsFormTest, PicturesAreCentredAndAClickCloses)
{
    // Halves are dropped: (1920 - 259) / 2 is 830.5, giving 830, and (1080 - 259) / 2 is 410.5,
    // giving 410.
    EXPECT_EQ(ui::TFunctionsForm::centredPosition(QSize(1920, 1080), QSize(259, 259)),
              QPoint(830, 410));
    EXPECT_EQ(ui::TFunctionsForm::centredPosition(QSize(1920, 1080), QSize(430, 287)),
              QPoint(745, 396));
    // One spare pixel in each direction halves to 0, so the picture stays in the corner.
    EXPECT_EQ(ui::TFunctionsForm::centredPosition(QSize(101, 101), QSize(100, 100)), QPoint(0, 0));

    ui::TFunctionsForm form;
    EXPECT_EQ(form.func_ee1_image->size(), QSize(430, 287));
    EXPECT_EQ(form.func_ee2_image->size(), QSize(259, 259));
    form.openPage(1);
    // A fixed size keeps the expected position independent of the screen the test runs on.
    form.resize(1920, 1080);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Funcs_PageControl->currentIndex(), 1);
    EXPECT_EQ(form.func_ee2_image->pos(), QPoint(830, 410));
    EXPECT_EQ(form.func_ee2_image->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(form.func_ee2_image, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(WaitUntil([] { return !SoundIsLoading(); }));
}

class HiddenPagesTest : public UiFixture
{
};

TEST_F(HiddenPagesTest, PhrasesOpenTheirPagesAndSendNothing)
{
    sim::SimServer& server = startServer();
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    createWindows();
    ui::TFunctionsForm& functions = *m_windows.createFunctionsForm();
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    // Connecting causes traffic of its own. It must be over before the record is cleared, or a
    // late packet would fail the final check that nothing was received.
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    server.clearReceived();

    const std::pair<QString, int> phrases[] = {{QStringLiteral("VIMBO PRANG"), 0},
                                               {QStringLiteral("dunfe glorp"), 1}};
    for (const auto& [phrase, page] : phrases) {
        Control<QComboBox>(*m_main, "rcon_mod_CB")->setEditText(phrase);
        QTest::mouseClick(Control<QPushButton>(*m_main, "SendBtn"), Qt::LeftButton);
        EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText().isEmpty());
        EXPECT_TRUE(functions.isVisible()) << phrase.toStdString();
        EXPECT_EQ(functions.Funcs_PageControl->currentIndex(), page);
        // Closed again so that the next round's visibility check proves the second phrase opened
        // the form, not that it was left open by the first.
        functions.close();
    }
    // A packet would need the event loop and some time to arrive, so checking at once could pass
    // even if a phrase had been sent.
    RunFor(400);
    EXPECT_TRUE(server.received().isEmpty());
}

TEST_F(HiddenPagesTest, AboutOpensFromTheHelpMenuAndOkShowsTheMainWindow)
{
    createWindows(false);
    ui::TAboutForm& about = *m_windows.createAboutForm();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Ostrel Tarvex - About"));
    EXPECT_EQ(about.size(), QSize(382, 284));
    QAction* open = m_main->findChild<QAction*>(QStringLiteral("About_MI"));
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isEnabled());
    // Leaves the second tab selected, so finding index 0 after the trigger shows that opening the
    // window goes back to the first.
    about.About_PageControl->setCurrentIndex(1);
    open->trigger();
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.About_PageControl->currentIndex(), 0);
    EXPECT_EQ(about.About_PageControl->tabText(1), QStringLiteral("Third Parties"));
    EXPECT_TRUE(about.About_Label->text().contains(QLatin1String(OT_VERSION_TEXT)));
    EXPECT_TRUE(about.ThirdParties_Label->text().startsWith(QLatin1String(
        "Portions of this software use components developed by the following 3rd Parties.")));
    QTest::mouseClick(about.OkBtn, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(m_main->isVisible());
}

} // namespace
