// SPDX-License-Identifier: GPL-3.0-or-later
#include "TCmdsDialog.h"

#include "base/StringManager.h"
#include "ui/common/Accessibility.h"
#include "ui/common/Dialogs.h"
#include "ui/common/Latin1Validator.h"
#include "ui/common/Look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>

namespace ot::ui {

namespace {

// Builds one server command from a few fields and hands it on by signal; it sends nothing itself.
// Two pages share the window, and each opener picks its page, empties its fields and then shows
// the dialog, whose showEvent() resets the range box and sets the title. OK on a page checks the
// fields and goes through sendAndClose(), which emits the finished command before closing. The ban
// page also rewrites its own address field: ticking the range box saves the text in a hidden label
// and shows a range, and unticking brings the saved text back.
constexpr int kClientWidth = 342;
constexpr int kClientHeight = 142;

QPushButton* DialogButton(const char* name, const QString& text, QWidget* parent, int x, int y)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Enter in a field would otherwise press an auto-default button of the dialog.
    button->setAutoDefault(false);
    // OK at x 172 ends at 247 and Cancel at 255 ends at 330, which leaves 8 pixels between them
    // and 12 to the edge of the 342 wide window.
    button->setGeometry(x, y, 75, 25);
    return button;
}

} // namespace

TCmdsDialog::TCmdsDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("CmdsDialog"));
    setWindowTitle(QStringLiteral("Ostrel Tarvex - Custom Commands"));
    setModal(true);
    ApplyWindowLook(this);
    setFixedSize(kClientWidth, kClientHeight);

    // A page control without tabs: only the opener's page is seen.
    CmdsPageControl = new QStackedWidget(this);
    CmdsPageControl->setObjectName(QStringLiteral("CmdsPageControl"));
    CmdsPageControl->setGeometry(0, 0, kClientWidth, kClientHeight);
    buildForceTeamPage();
    buildBanPage();
    // Connected after the pages are built, so inserting them does not call it. While hidden the
    // title can wait, since showEvent() sets it; with the dialog already open, this is what
    // follows a change of page.
    connect(CmdsPageControl, &QStackedWidget::currentChanged, this, [this] {
        if (isVisible())
            pageShown();
    });
}

void TCmdsDialog::buildForceTeamPage()
{
    Forceteam_Page = new QWidget(CmdsPageControl);
    Forceteam_Page->setObjectName(QStringLiteral("Forceteam_Page"));
    CmdsPageControl->insertWidget(kForceTeamPage, Forceteam_Page);

    FTInfo_Label = new QLabel(
        QStringLiteral("Enter the player number & team you want to force the player to."),
        Forceteam_Page);
    FTInfo_Label->setObjectName(QStringLiteral("FTInfo_Label"));
    FTInfo_Label->setGeometry(12, 10, 320, 16);

    auto* numberLabel = new QLabel(QStringLiteral("Player &Number:"), Forceteam_Page);
    numberLabel->setGeometry(12, 42, 80, 21);
    PlayerNum_Edit = new QLineEdit(Forceteam_Page);
    PlayerNum_Edit->setObjectName(QStringLiteral("PlayerNum_Edit"));
    PlayerNum_Edit->setValidator(new Latin1Validator(PlayerNum_Edit));
    PlayerNum_Edit->setGeometry(96, 42, 60, 21);
    LabelField(numberLabel, PlayerNum_Edit);

    Team_Label = new QLabel(QStringLiteral("&Team:"), Forceteam_Page);
    Team_Label->setObjectName(QStringLiteral("Team_Label"));
    Team_Label->setGeometry(172, 42, 36, 21);
    TeamCB = new QComboBox(Forceteam_Page);
    TeamCB->setObjectName(QStringLiteral("TeamCB"));
    TeamCB->setEditable(false);
    TeamCB->addItems({QStringLiteral("Red"), QStringLiteral("Blue"), QStringLiteral("Spectator")});
    // No team is chosen at first; currentText() is then empty, which FTOK_BtnClick() answers with
    // a message.
    TeamCB->setCurrentIndex(-1);
    TeamCB->setGeometry(210, 42, 120, 21);
    LabelField(Team_Label, TeamCB);

    FTOK_Btn = DialogButton("FTOK_Btn", QStringLiteral("OK"), Forceteam_Page, 172, 104);
    FTCancel_Btn = DialogButton("FTCancel_Btn", QStringLiteral("Cancel"), Forceteam_Page, 255, 104);
    connect(FTOK_Btn, &QPushButton::clicked, this, &TCmdsDialog::FTOK_BtnClick);
    connect(FTCancel_Btn, &QPushButton::clicked, this, &TCmdsDialog::FTCancel_BtnClick);
}

void TCmdsDialog::buildBanPage()
{
    Addip_Page = new QWidget(CmdsPageControl);
    Addip_Page->setObjectName(QStringLiteral("Addip_Page"));
    CmdsPageControl->insertWidget(kBanPage, Addip_Page);

    Addip_Info_Label = new QLabel(
        QStringLiteral("Enter the IP address of the player you want to ban."), Addip_Page);
    Addip_Info_Label->setObjectName(QStringLiteral("Addip_Info_Label"));
    Addip_Info_Label->setGeometry(12, 10, 320, 16);

    auto* ipLabel = new QLabel(QStringLiteral("&IP Address: "), Addip_Page);
    ipLabel->setGeometry(12, 42, 64, 21);
    IPEdit = new QLineEdit(Addip_Page);
    IPEdit->setObjectName(QStringLiteral("IPEdit"));
    IPEdit->setValidator(new Latin1Validator(IPEdit));
    IPEdit->setGeometry(78, 42, 130, 21);
    LabelField(ipLabel, IPEdit);

    RangeBan_Checkbox = new QCheckBox(QStringLiteral("Format IP As &Range"), Addip_Page);
    RangeBan_Checkbox->setObjectName(QStringLiteral("RangeBan_Checkbox"));
    RangeBan_Checkbox->setGeometry(216, 42, 124, 21);
    RangeBan_Checkbox->setEnabled(false);

    // Holds the address as typed while the field shows it as a range.
    OrigIP_Label = new QLabel(QStringLiteral("0.0.0.0"), Addip_Page);
    OrigIP_Label->setObjectName(QStringLiteral("OrigIP_Label"));
    OrigIP_Label->hide();

    Banuser_OK_Btn = DialogButton("Banuser_OK_Btn", QStringLiteral("OK"), Addip_Page, 172, 104);
    Banuser_Cancel_Btn =
        DialogButton("Banuser_Cancel_Btn", QStringLiteral("Cancel"), Addip_Page, 255, 104);

    // textChanged also comes when code sets the text, so banAddress() enables the range box just
    // as typing does.
    connect(IPEdit, &QLineEdit::textChanged, this, &TCmdsDialog::IPEditChange);
    connect(RangeBan_Checkbox, &QCheckBox::toggled, this, &TCmdsDialog::RangeBan_CheckboxClick);
    connect(Banuser_OK_Btn, &QPushButton::clicked, this, &TCmdsDialog::Banuser_OK_BtnClick);
    connect(Banuser_Cancel_Btn, &QPushButton::clicked, this, &TCmdsDialog::Banuser_Cancel_BtnClick);
}

void TCmdsDialog::FTeamBtnClick()
{
    CmdsPageControl->setCurrentIndex(kForceTeamPage);
    PlayerNum_Edit->clear();
    TeamCB->setCurrentIndex(-1);
    show();
    PlayerNum_Edit->setFocus();
}

void TCmdsDialog::BanUser_BtnClick()
{
    CmdsPageControl->setCurrentIndex(kBanPage);
    // Emptied before show(): FormShow() unticks the range box, and with text still in the field
    // that would bring back the earlier address.
    IPEdit->clear();
    show();
    // The address is what the user types first.
    IPEdit->setFocus();
}

void TCmdsDialog::banAddress(const QByteArray& ip)
{
    BanUser_BtnClick();
    // Filled in after the opening, because showEvent() disables the range box and only a later
    // text change enables it again.
    IPEdit->setText(QString::fromLatin1(ip));
}

void TCmdsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A restore from the minimised state is not an opening.
    if (event->spontaneous())
        return;
    FormShow();
    pageShown();
}

void TCmdsDialog::FormShow()
{
    RangeBan_Checkbox->setEnabled(false);
    // toggled fires if the box was ticked, so RangeBan_CheckboxClick() runs from here too.
    RangeBan_Checkbox->setChecked(false);
}

void TCmdsDialog::pageShown()
{
    setWindowTitle(CmdsPageControl->currentIndex() == kForceTeamPage
                       ? QStringLiteral("Forceteam User")
                       : QStringLiteral("Add user IP to banlist"));
}

void TCmdsDialog::FTOK_BtnClick()
{
    const QString number = PlayerNum_Edit->text();
    const QString team = TeamCB->currentText();
    // An empty number is passed over in silence, while an empty team gets a message. With 5 and
    // Blue the command is "forceteam 5 Blue".
    if (number.isEmpty())
        return;
    if (team.isEmpty()) {
        Dialogs::instance().message(this, QStringLiteral("Please choose the team to force the "
                                                         "player to: Red, Blue or Spectator."));
        TeamCB->setFocus();
        return;
    }
    sendAndClose("forceteam " + number.toLatin1() + ' ' + team.toLatin1());
}

void TCmdsDialog::FTCancel_BtnClick()
{
    close();
}

void TCmdsDialog::IPEditChange()
{
    RangeBan_Checkbox->setEnabled(true);
}

void TCmdsDialog::RangeBan_CheckboxClick()
{
    if (IPEdit->text().isEmpty())
        return;
    if (RangeBan_Checkbox->isChecked()) {
        OrigIP_Label->setText(IPEdit->text());
        const QByteArray network =
            TStringManager().TextBeforeNth(".", IPEdit->text().toLatin1(), 3);
        IPEdit->setText(QString::fromLatin1(network + ".0:-1"));
    } else {
        // Puts back what was saved at the tick, in place of anything typed into the range
        // meanwhile.
        IPEdit->setText(OrigIP_Label->text());
    }
}

void TCmdsDialog::Banuser_OK_BtnClick()
{
    if (IPEdit->text().isEmpty())
        return;
    // Takes the field as it stands: the address as typed, or the range form after the box was
    // ticked.
    sendAndClose("addip " + IPEdit->text().toLatin1());
}

void TCmdsDialog::Banuser_Cancel_BtnClick()
{
    close();
}

void TCmdsDialog::sendAndClose(const QByteArray& command)
{
    // Emitted first, so a directly connected receiver has the command before the dialog goes away.
    emit commandReady(command);
    close();
}

} // namespace ot::ui
