// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures the program draws, on a scaled screen (run with
// QT_SCALE_FACTOR set): drawn at the screen's device pixel ratio, never a
// small picture blown up.
#include "ui/calc/TwoPictureImage.h"
#include "ui/common/BalloonHint.h"
#include "ui/lists/ToolImage.h"
#include "ui/main/MenuIcons.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace ot::test {
namespace {

qreal Ratio()
{
    return qApp->devicePixelRatio();
}

QSize Device(const QSize& logical)
{
    return QSize(std::lround(logical.width() * Ratio()), std::lround(logical.height() * Ratio()));
}

// A picture drawn for `widget`'s screen: as many device pixels as the
// screen shows it on.
void ExpectSharp(const QPixmap& pixmap, const QSize& logical, const char* what)
{
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), Ratio()) << what;
    EXPECT_EQ(pixmap.size(), Device(logical)) << what;
    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), logical) << what;
}

class SharpPicturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only a scaled screen tells a sharp picture from a blown-up one.
        ASSERT_GT(Ratio(), 1.0) << "run with QT_SCALE_FACTOR above 1";
    }
};

TEST_F(SharpPicturesTest, LabelsDrawTheirPicturesAtTheScreensRatio)
{
    QWidget window;
    auto* hint = new ui::HintIcon(QStringLiteral("A hint"), &window);
    auto* tool = new ui::ToolImage(ui::ToolImage::Kind::Edit, QStringLiteral("Edit"), &window);
    auto* image = new ui::TwoPictureImage(ui::SelectAllPicture, QStringLiteral("All"), &window);
    tool->move(30, 0);
    image->move(60, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_DOUBLE_EQ(hint->devicePixelRatioF(), Ratio());

    ExpectSharp(hint->pixmap(), QSize(16, 16), "balloon hint icon");
    EXPECT_EQ(hint->size(), QSize(16, 16));
    ExpectSharp(tool->pixmap(), QSize(20, 20), "list tool image");
    EXPECT_EQ(tool->size(), QSize(20, 20));
    ExpectSharp(image->pixmap(), QSize(24, 24), "calculator picture");
    EXPECT_EQ(image->size(), QSize(24, 24));
    EXPECT_EQ(image->pixmap().toImage(), ui::SelectAllPicture(false, Ratio()).toImage());
    // The greyed picture of a disabled image too.
    image->setEnabled(false);
    ExpectSharp(image->pixmap(), QSize(24, 24), "greyed calculator picture");
    EXPECT_EQ(image->pixmap().toImage(), ui::SelectAllPicture(true, Ratio()).toImage());
}

TEST_F(SharpPicturesTest, MenuIconsHaveAPictureForTheScreensRatio)
{
    for (const ui::ActionPicture picture :
         {ui::ActionPicture::Kick, ui::ActionPicture::Copy, ui::ActionPicture::Close}) {
        ExpectSharp(ui::ActionPixmap(picture), QSize(16, 16), "action picture");
        const QPixmap fromIcon = ui::ActionIcon(picture).pixmap(QSize(16, 16), Ratio());
        EXPECT_EQ(fromIcon.size(), Device(QSize(16, 16)));
        // Drawn at that size, not a smaller picture scaled up.
        EXPECT_EQ(fromIcon.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  ui::ActionPixmap(picture, 16, Ratio())
                      .toImage()
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // More device pixels hold more of the drawing than a blown-up picture.
    const QImage sharp = ui::ActionPixmap(ui::ActionPicture::Kick, 16, Ratio()).toImage();
    const QImage blownUp = ui::ActionPixmap(ui::ActionPicture::Kick, 16, 1.0)
                               .toImage()
                               .scaled(sharp.size())
                               .convertToFormat(sharp.format());
    EXPECT_NE(sharp, blownUp);
}

} // namespace
} // namespace ot::test
