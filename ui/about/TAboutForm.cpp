// SPDX-License-Identifier: GPL-3.0-or-later
#include "TAboutForm.h"

#include "storage/ProgramSettings.h"
#include "ui/common/Accessibility.h"
#include "ui/common/HeaderBand.h"
#include "ui/common/Look.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ot::ui {

namespace {

// Builds a fixed-size dialog with two tabs of rich text and an OK button. TextPage turns one HTML
// string into one tab, and the constructor feeds it the results of two static functions, so both
// texts can be produced without a window. The website is read from the settings file during
// construction, so a later change to that file does not reach a dialog that already exists.
// About2Click shows the same dialog again at each opening, and OkBtnClick signals its listeners
// before it closes the dialog.
QLabel* TextPage(QTabWidget* tabs, const char* pageName, const QString& title, const QString& html)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(QLatin1String(pageName));
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(html, page);
    // The format is fixed instead of being guessed from the content, so callers must escape plain
    // text themselves, as aboutText does with the address.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // A followed link goes to the desktop's browser and linkActivated is not emitted.
    label->setOpenExternalLinks(true);
    // Links are reached with Tab and opened with Enter too.
    if (html.contains(QLatin1String("<a "))) {
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        ShowFocus(label);
    }
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(label);
    tabs->addTab(page, title);
    return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("Ostrel Tarvex - About"));
    // setWindowFlags replaces the whole set, window type included, so Qt::Dialog and every wanted
    // title bar button have to be listed.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    ApplyWindowLook(this);
    setFixedSize(382, 284);

    auto* root = new QVBoxLayout(this);
    // No side margins here, so the header band reaches the window's edges; the body layout below
    // brings its own 8 pixels.
    root->setContentsMargins(0, 0, 0, 8);
    root->addWidget(new HeaderBand(this));
    About_PageControl = new QTabWidget(this);
    About_PageControl->setObjectName(QStringLiteral("About_PageControl"));
    About_PageControl->tabBar()->setAccessibleName(QStringLiteral("Pages"));
    const QString website = ReadEndpoints(SettingsFilePath()).supportAddress;
    About_Label =
        TextPage(About_PageControl, "AboutPage", QStringLiteral("About"), aboutText(website));
    About_Label->setObjectName(QStringLiteral("About_Label"));
    ThirdParties_Label = TextPage(About_PageControl, "ThirdParties_Page",
                                  QStringLiteral("Third Parties"), thirdPartiesText());
    ThirdParties_Label->setObjectName(QStringLiteral("ThirdParties_Label"));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(About_PageControl, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    // The default button looks the same with the focus as without it.
    ShowFocus(OkBtn);
    buttons->addWidget(OkBtn);
    body->addLayout(buttons);
    root->addLayout(body, 1);
    connect(OkBtn, &QPushButton::clicked, this, &TAboutForm::OkBtnClick);
}

QString TAboutForm::aboutText(const QString& website)
{
    // The address is escaped for the attribute and for the visible text: "a&b" becomes "a&amp;b"
    // in both. Both go into one arg call, which replaces in a single pass; with chained calls a
    // "%20" inside the address would count as a place marker.
    const QString site = website.isEmpty()
                             ? QStringLiteral("not configured")
                             : QStringLiteral("<a href=\"%1\">%2</a>")
                                   .arg(website.toHtmlEscaped(), website.toHtmlEscaped());
    return QStringLiteral(
               "<b>Application Name</b>: Ostrel Tarvex<br><br>"
               "<b>Version:</b> %1<br><br>"
               "<b>Website</b>: %2<br><br>"
               "<b>Beta Testers: </b>the server admins who tried the early builds<br><br>"
               "<p align=\"center\">Copyright &copy; 2026 the Ostrel Tarvex developers.<br>"
               "Urban Terror is a trademark of its owners; this program is not theirs.</p>")
        .arg(QLatin1String(OT_VERSION_TEXT), site);
}

QString TAboutForm::thirdPartiesText()
{
    return QStringLiteral(
        "Portions of this software use components developed by the following 3rd Parties.<br><br>"
        "Qt 6 (LGPL 3): <a href=\"https://www.qt.io\">www.qt.io</a><br>"
        "QtKeychain (BSD 3-Clause): "
        "<a "
        "href=\"https://github.com/frankosterfeld/qtkeychain\">github.com/frankosterfeld/"
        "qtkeychain</a><br>"
        "libsodium (ISC): <a href=\"https://libsodium.org\">libsodium.org</a>");
}

void TAboutForm::About2Click()
{
    // The dialog keeps its last tab between openings, so the first one is selected again.
    About_PageControl->setCurrentIndex(0);
    // Modality takes effect only when a window is shown, so it is set before show, which returns
    // at once.
    setWindowModality(Qt::ApplicationModal);
    show();
}

void TAboutForm::OkBtnClick()
{
    // Listeners run while the dialog is still visible. Closing it from the title bar does not pass
    // here and emits no okClicked.
    emit okClicked();
    close();
}

} // namespace ot::ui
