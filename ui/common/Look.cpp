// SPDX-License-Identifier: GPL-3.0-or-later
#include "Look.h"

#include "Accessibility.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace ot::ui {

QFont WindowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Verdana"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    font.setPointSize(8);
    return font;
}

void LoadWindowFonts()
{
    static const bool loaded = [] {
        bool ok = true;
        // The program's own copy, or the system's (the build decides); should
        // those be missing, the families after Tahoma stand in.
        for (const char* file : {"/tahoma.ttf", "/tahomabd.ttf"}) {
            const QString path = QStringLiteral(OT_WINDOW_FONTS_DIR) + QLatin1String(file);
            ok = QFontDatabase::addApplicationFont(path) >= 0 && ok;
        }
        return ok;
    }();
    (void)loaded;
}

void ApplyApplicationLook(QApplication& app)
{
    QApplication::setApplicationName(kAppTitle);
    // The icon of every window, and the desktop entry that names the program
    // to the window system.
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/ostrel-tarvex-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ostreltarvex.OstrelTarvex"));
    LoadWindowFonts();
    // Every window's font, also for controls whose window font the style
    // sheet's polish would not reach.
    QApplication::setFont(WindowFont());
    app.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

void ApplyWindowLook(QWidget* window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, kWindowBackground);
    palette.setColor(QPalette::WindowText, Qt::black);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFont(WindowFont());
    // Every window alike from the keyboard and to screen readers.
    PressFocusedButtonOnEnter(window);
    TellPlainWindowsAsWindows();
}

void MakeLink(QWidget* label)
{
    QFont font = label->font();
    font.setBold(true);
    font.setUnderline(true);
    label->setFont(font);
    label->setCursor(Qt::PointingHandCursor);
}

// The padlock shown when the server needs a password to join.
QPixmap PadlockPixmap()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
    p.drawLine(QPointF(4, 5.5), QPointF(4, 8));
    p.drawLine(QPointF(12, 5.5), QPointF(12, 8));
    p.setPen(QPen(QColor(120, 80, 0), 1));
    p.setBrush(QColor(236, 180, 40));
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);
    p.setBrush(QColor(80, 50, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(7, 10, 2, 2.5));
    return pm;
}

} // namespace ot::ui
