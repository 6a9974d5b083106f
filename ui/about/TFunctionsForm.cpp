// SPDX-License-Identifier: GPL-3.0-or-later
#include "TFunctionsForm.h"

#include "platform/SoundPlayer.h"
#include "ui/common/Accessibility.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>

namespace ot::ui {

namespace {

// Shows one of two pictures centred in a black frameless window until it is clicked. The
// constructor puts each picture on its own stacked page and filters the labels' events, so a mouse
// release on a picture arrives in eventFilter. openPage picks the sound, the page and the focus
// from one index. The pictures sit in no layout, so placePicture has to run again after each
// resize and page change.
QLabel* Picture(QWidget* page, const char* name, const QString& resource)
{
    auto* label = new QLabel(page);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(QPixmap(resource));
    // No layout sizes the label, and placePicture centres it by this size.
    label->resize(label->pixmap().size());
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

} // namespace

TFunctionsForm::TFunctionsForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FunctionsForm"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    setWindowOpacity(240.0 / 255.0);
    // Without a screen the pointer is null and the window keeps its default geometry until it is
    // shown.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());

    Funcs_PageControl = new QStackedWidget(this);
    Funcs_PageControl->setObjectName(QStringLiteral("Funcs_PageControl"));
    auto* page1 = new QWidget(Funcs_PageControl);
    page1->setObjectName(QStringLiteral("func_ee1"));
    auto* page2 = new QWidget(Funcs_PageControl);
    page2->setObjectName(QStringLiteral("func_ee2"));
    func_ee1_image = Picture(page1, "func_ee1_image", QStringLiteral(":/pictures/page1.jpg"));
    func_ee2_image = Picture(page2, "func_ee2_image", QStringLiteral(":/pictures/page2.jpg"));
    func_ee1_image->installEventFilter(this);
    func_ee2_image->installEventFilter(this);
    // A click closes the page; from the keyboard Space or Enter do.
    MakeKeyboardClickable(func_ee1_image, QStringLiteral("Picture"));
    MakeKeyboardClickable(func_ee2_image, QStringLiteral("Picture"));
    Funcs_PageControl->addWidget(page1);
    Funcs_PageControl->addWidget(page2);
    // Adding the first page already emitted currentChanged; connecting afterwards leaves the first
    // placement to openPage or a resize.
    connect(Funcs_PageControl, &QStackedWidget::currentChanged, this, [this] { placePicture(); });
}

// A 800 by 600 picture in a 1920 by 1080 window goes to (560, 240). A picture larger than the
// window gets a negative position and is cut evenly on both sides: 800 less 1001 gives -100.
QPoint TFunctionsForm::centredPosition(const QSize& window, const QSize& picture)
{
    // Integer division rounds toward zero, as the placement rule says.
    return {(window.width() - picture.width()) / 2, (window.height() - picture.height()) / 2};
}

void TFunctionsForm::placePicture()
{
    Funcs_PageControl->setGeometry(rect());
    QLabel* picture = Funcs_PageControl->currentIndex() == 0 ? func_ee1_image : func_ee2_image;
    picture->move(centredPosition(size(), picture->size()));
}

void TFunctionsForm::resizeEvent(QResizeEvent* event)
{
    // Qt holds back the resize event of a hidden widget, so the constructor's setGeometry does not
    // lead here while Funcs_PageControl is still null.
    QWidget::resizeEvent(event);
    placePicture();
}

bool TFunctionsForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == func_ee1_image || watched == func_ee2_image) &&
        event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFunctionsForm::openPage(int pageIndex)
{
    // Index 0 means the first page and any other value the second, here and in the two choices
    // below.
    PlayWaveResource(pageIndex == 0 ? QStringLiteral("BLOWIT") : QStringLiteral("BOS"));
    Funcs_PageControl->setCurrentIndex(pageIndex == 0 ? 0 : 1);
    // Opening the page that is already current emits no currentChanged, so the picture is placed
    // explicitly.
    placePicture();
    setWindowModality(Qt::ApplicationModal);
    showMaximized();
    (pageIndex == 0 ? func_ee1_image : func_ee2_image)->setFocus();
}

} // namespace ot::ui
