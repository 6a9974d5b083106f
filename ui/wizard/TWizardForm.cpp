// SPDX-License-Identifier: GPL-3.0-or-later
#include "TWizardForm.h"

#include "ImportWithDialogs.h"
#include "WizardBand.h"
#include "base/TextHelpers.h"
#include "storage/PasswordProtection.h"
#include "storage/ProgramFolder.h"
#include "storage/Records.h"
#include "ui/common/Accessibility.h"
#include "ui/common/AppContext.h"
#include "ui/common/BalloonHint.h"
#include "ui/common/Dialogs.h"
#include "ui/common/Look.h"
#include "ui/common/PasswordEdit.h"
#include "ui/common/PasswordKey.h"
#include "ui/common/SingleLineValidator.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace ot::ui {

namespace {

// Put on the name field's icon by FormShow at each show. The icon is built with an empty hint,
// while the other icons get theirs in buildLayout.
const QString kServerNameHint =
    QStringLiteral("Enter the name of your server here.\r\n"
                   "It can be whatever you want but it must be unique. (Required)");

// Asked by FormCloseQuery only while no server file exists; once there is one, closing leads to
// the final step instead.
const QString kNotSavedQuestion =
    QStringLiteral("Your connection settings have not been saved to the database if you exit now\n"
                   "you will have to run this wizard again the next time you start this program.\n"
                   "Are you sure you want to exit now ?");

const QString kWaitingForKey =
    QStringLiteral("Please wait for the password key from the credential store.");

// The one path that saving writes, the server list loads and the close check looks for. Whether a
// file exists here decides if the wizard still has something to ask, so these uses must stay on
// the same path.
QString ServersPath()
{
    return DataFilePath(QLatin1String(kServersFile));
}

QPushButton* Button(const char* name, const QString& text, QWidget* parent)
{
    // Auto-default is switched off because a QDialog otherwise presses such a button when Enter is
    // hit in a line edit: Enter in a half-filled form would then save or open the import.
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

TWizardForm::TWizardForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WizardForm"));
    setWindowTitle(QStringLiteral("Ostrel Tarvex - Setup (Final Step)"));
    // setWindowFlags replaces the whole set, so the title bar, system menu and close box each have
    // to be named along with the fixed-size frame.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ApplyWindowLook(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    buildLayout();
}

// Builds two siblings directly on the dialog: the entry part, and the final-step panel that later
// covers it. The dialog itself has no layout, so both keep the geometry they are given when the
// window is resized.
void TWizardForm::buildLayout()
{
    setFixedSize(kWidth, kHeight);
    // The entry part keeps its full size when the window is cut down to the
    // final step: the window then shows only its upper part.
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("Entry_Panel"));
    content->setGeometry(0, 0, kWidth, kHeight);
    auto* root = new QVBoxLayout(content);
    root->setContentsMargins(0, 0, 0, 10);
    root->setSpacing(8);
    root->addWidget(new WizardBand(QStringLiteral("Server Setup Wizard"), content));

    auto* intro = new QLabel(
        QStringLiteral("Congratulations, you have successfully installed Ostrel Tarvex. Please "
                       "take a moment to setup your first server connection now. If you need "
                       "help just hover your mouse over one of the information icons and a hint "
                       "will appear for that item."),
        content);
    intro->setObjectName(QStringLiteral("Intro_Label"));
    intro->setWordWrap(true);
    QFont bold = intro->font();
    bold.setBold(true);
    intro->setFont(bold);
    QPalette green = intro->palette();
    green.setColor(QPalette::WindowText, QColor(0, 170, 0));
    intro->setPalette(green);
    intro->setContentsMargins(10, 0, 10, 0);
    root->addWidget(intro);

    auto* group = new QGroupBox(QStringLiteral("Server Info"), content);
    group->setObjectName(QStringLiteral("ServerInfo_GB"));
    // Light blue entry fields; masked ones show one "*" per character.
    group->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(226, 245, 254); "
                                        "lineedit-password-character: 42; }"));
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(5);
    int row = 0;
    // Adds one caption, edit and icon as the next grid row and returns the edit with its icon. The
    // row counter is captured by reference, so the order of the calls is the order on screen.
    auto field = [&](const char* name, const QString& label, bool masked, const char* iconName,
                     const QString& hint) {
        QLineEdit* edit = masked ? new PasswordEdit(group) : new QLineEdit(group);
        edit->setObjectName(QLatin1String(name));
        auto* validator = new SingleLineValidator(edit);
        // The callback keeps a plain pointer to the edit. The validator is the edit's child and is
        // destroyed with it, so the pointer stays good for as long as the callback can run.
        validator->setOnRefused([this, edit] { showLineBreakHint(edit); });
        edit->setValidator(validator);
        auto* icon = new HintIcon(hint, group);
        icon->setObjectName(QLatin1String(iconName));
        icon->describe(edit);
        auto* caption = new QLabel(label, group);
        LabelField(caption, edit);
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(icon, row, 2);
        ++row;
        return std::pair{edit, icon};
    };
    // Only this field keeps its icon, because FormShow sets the hint later; the calls below take
    // just the edit from the pair.
    std::tie(SName_Edit, SName_Info_Image) =
        field("SName_Edit", QStringLiteral("&Servername: "), false, "SName_Info_Image", QString());
    SIp_Edit = field("SIp_Edit", QStringLiteral("Server &IP:"), false, "SIp_Info_Image",
                     QStringLiteral("Enter the IP Address for the above server here. (Required)"))
                   .first;
    SPort_Edit = field("SPort_Edit", QStringLiteral("Server &Port:"), false, "SPort_Info_Image",
                       QStringLiteral("Enter the port the above server runs on here. (Required)"))
                     .first;
    MPass_Edit = field("MPass_Edit", QStringLiteral("&Mod Password:"), true, "MPass_Info_Image",
                       QStringLiteral("Enter your Mod password here. (Required if using the Mod "
                                      "System)"))
                     .first;
    RPass_Edit = field("RPass_Edit", QStringLiteral("&Rcon Password: "), true, "RPass_Info_Image",
                       QStringLiteral("Enter the Rcon password for the above server here. "
                                      "(Required if using the Rcon System)"))
                     .first;
    auto* note = new QLabel(
        QStringLiteral("Click Save Now once you have filled out all required fields to continue."),
        group);
    note->setWordWrap(true);
    // Five fields have used rows 0 to 4, so the note lands in row 5 and spans all three columns. A
    // field added above moves it down by itself.
    grid->addWidget(note, row, 0, 1, 3);
    auto* groupRow = new QHBoxLayout;
    groupRow->setContentsMargins(10, 0, 10, 0);
    groupRow->addWidget(group);
    root->addLayout(groupRow, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    // The way over from the portable program: its servers and settings in
    // place of a first server typed here.
    ImportFolder_Btn =
        Button("ImportFolder_Btn", QStringLiteral("Import from a portable folder\u2026"), content);
    buttons->addWidget(ImportFolder_Btn);
    buttons->addStretch(1);
    SaveNow_Btn = Button("SaveNow_Btn", QStringLiteral("Save Now"), content);
    Wizard_Cancel_Btn = Button("Wizard_Cancel_Btn", QStringLiteral("Cancel"), content);
    buttons->addWidget(SaveNow_Btn);
    buttons->addWidget(Wizard_Cancel_Btn);
    root->addLayout(buttons);

    // Has to come before the connects: this call creates Continue_Btn and Close_Btn, which are
    // still unset until then.
    FinalStep_Panel = buildFinalStepPanel();

    connect(SaveNow_Btn, &QPushButton::clicked, this, &TWizardForm::SaveNow_BtnClick);
    connect(Wizard_Cancel_Btn, &QPushButton::clicked, this, &TWizardForm::Wizard_Cancel_BtnClick);
    connect(ImportFolder_Btn, &QPushButton::clicked, this, &TWizardForm::ImportFolder_BtnClick);
    connect(Continue_Btn, &QPushButton::clicked, this, &TWizardForm::Continue_BtnClick);
    connect(Close_Btn, &QPushButton::clicked, this, &TWizardForm::Close_BtnClick);
}

QWidget* TWizardForm::buildFinalStepPanel()
{
    // Laid over the upper part of the window, outside the layout.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FinalStep_Panel"));
    // A child widget paints no background of its own by default; without this the entry fields
    // would show through the panel.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    // Starts right under the band and is shorter by the band's height, so its bottom edge meets
    // the cut-down window exactly. With a band of 60 and a final height of 200, it would run from
    // 60 for 140 pixels.
    panel->setGeometry(0, WizardBand::kHeight, kWidth, kFinalStepHeight - WizardBand::kHeight);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 6, 10, 6);
    auto* text = new QLabel(panel);
    text->setObjectName(QStringLiteral("FinalStep_Label"));
    text->setFrameShape(QFrame::StyledPanel);
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral(
        "<p align=\"center\" style=\"color:#00aa00\"><b>Connection information successfully "
        "added to the database.</b></p>"
        "<p style=\"color:#000000\">You can now click on the Continue button to continue to the "
        "login screen where you can connect to the server you just created or you can click on "
        "the Close button to exit the program</p>"));
    text->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Continue_Btn = Button("Continue_Btn", QStringLiteral("Continue"), panel);
    Close_Btn = Button("Close_Btn", QStringLiteral("Close"), panel);
    buttons->addWidget(Continue_Btn);
    buttons->addWidget(Close_Btn);
    layout->addLayout(buttons);
    // An explicit hide is needed, since a child is otherwise shown together with its parent.
    // isFinalStep reads this same state, so there is no separate flag to keep in step.
    panel->hide();
    return panel;
}

bool TWizardForm::isFinalStep() const
{
    // isVisibleTo asks whether the panel would show if the dialog did, so the answer is right even
    // while the dialog itself is hidden; isVisible would say no then.
    return FinalStep_Panel->isVisibleTo(this);
}

void TWizardForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Only a show made by the program counts as FormShow.
    if (!event->spontaneous())
        FormShow();
}

void TWizardForm::FormShow()
{
    SName_Info_Image->setToolTip(kServerNameHint);
}

void TWizardForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The event arrives on losing activation as well as on gaining it; isActiveWindow keeps only
    // the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TWizardForm::FormActivate()
{
    // An installer left from an update has done its work.
    const QString installer = ProgramFolder() + QStringLiteral("/Temp/Ostrel_Tarvex_Setup.exe");
    // Runs at every activation, so the usual case, no installer, ends here without touching the
    // folder.
    if (!QFile::exists(installer))
        return;
    QFile::remove(installer);
    // rmdir removes only an empty folder: anything else lying in Temp is kept, and the user is
    // told.
    if (!QDir(ProgramFolder()).rmdir(QStringLiteral("Temp")))
        Dialogs::instance().error(
            this,
            QStringLiteral("Unable to remove the folder %1: it is not empty or cannot be removed.")
                .arg(QDir::toNativeSeparators(ProgramFolder() + QStringLiteral("/Temp"))));
}

void TWizardForm::showLineBreakHint(QLineEdit* edit)
{
    // Created on the first refused input and used again for every field after that.
    if (!m_tip)
        m_tip = new BalloonTip(this);
    // Points at the middle of the field's lower edge, in screen coordinates: a field 200 wide and
    // 24 high gives the point (100, 24) within it, which is then mapped.
    m_tip->showText(edit->mapToGlobal(QPoint(edit->width() / 2, edit->height())),
                    QStringLiteral("A line break cannot be part of this field; it was not taken."),
                    kHintDisplayMs);
}

// Checks the fields from top to bottom and stops at the first that fails, so one message is shown
// at a time and nothing is written. Only when all pass is the key requested, and saveFirstServer
// runs as its continuation, possibly after this handler has returned.
void TWizardForm::SaveNow_BtnClick()
{
    // The button is disabled while a key request is pending; a call that does not come from a
    // click is dropped then too, so no second save starts.
    if (!SaveNow_Btn->isEnabled())
        return;
    auto refuse = [this](const char* text) {
        Dialogs::instance().message(this, QLatin1String(text));
    };
    if (SName_Edit->text().isEmpty())
        return refuse("Servername is a REQUIRED field and must be filled out to continue");
    if (SIp_Edit->text().isEmpty())
        return refuse("Server IP is a REQUIRED field and must be filled out to continue");
    if (!IsValidIPv4(SIp_Edit->text().toLatin1()))
        return refuse("Server IP is not valid. Please enter a valid IP address to continue");
    if (SPort_Edit->text().isEmpty())
        return refuse("Server Port is a REQUIRED field and must be filled out to continue");
    // Either password is enough: an empty Rcon field with a filled Mod field passes, and only both
    // empty is refused.
    if (RPass_Edit->text().isEmpty() && MPass_Edit->text().isEmpty())
        return refuse(
            "A Moderator or Rcon Password is REQUIRED and must be filled out to continue");

    // Saving protects the passwords: the credential store is asked for the
    // key now, the first time one is stored (it may prompt). The buttons
    // wait for its answer.
    waitForKey(KeyUse::Store, [this] { saveFirstServer(); });
}

void TWizardForm::waitForKey(KeyUse use, std::function<void()> then)
{
    // Both buttons are locked because each one starts a key request of its own. Cancel stays
    // usable during the wait.
    for (QPushButton* button : {SaveNow_Btn, ImportFolder_Btn}) {
        button->setEnabled(false);
        button->setToolTip(kWaitingForKey);
    }
    // Takes two callbacks: the work that needs the key, and the one that undoes the lock above. A
    // button added to the first loop must be added to the second as well.
    WithPasswordKey(this, use, std::move(then), [this] {
        for (QPushButton* button : {SaveNow_Btn, ImportFolder_Btn}) {
            button->setEnabled(true);
            button->setToolTip(QString());
        }
    });
}

void TWizardForm::saveFirstServer()
{
    // Exactly as typed; the fields take only one-byte characters.
    ServerRecord record;
    record.ServerName = SName_Edit->text().toLatin1();
    record.IP = SIp_Edit->text().toLatin1();
    record.Port = SPort_Edit->text().toLatin1();
    record.ModPass = MPass_Edit->text().toLatin1();
    record.RconPass = RPass_Edit->text().toLatin1();
    const WriteResult result = WriteFirstServer(ServersPath(), record);
    // On a failed write the entry part stays as it is, with what was typed, so the user can try
    // again.
    if (!result.ok()) {
        Dialogs::instance().error(this, result.error);
        return;
    }
    // The run's server list, read while no file existed, takes the new
    // server at once: every server box shows it without a restart.
    const ServerListResult list = App().servers.load(ServersPath());
    // A failed reload is reported but does not hold back the final step: the server file has been
    // written by now, and closing the window would lead to that step anyway.
    if (!list.ok())
        Dialogs::instance().error(this, list.error);
    showFinalStep();
}

void TWizardForm::ImportFolder_BtnClick()
{
    if (!ImportFolder_Btn->isEnabled())
        return;
    const QString source = Dialogs::instance().folderName(
        this, QStringLiteral("Import from a portable folder"), QDir::homePath());
    // An empty name means no folder was chosen; nothing has been locked or changed yet.
    if (source.isEmpty())
        return;
    // The import reads the copied passwords back to name those that cannot
    // be read here: the key is looked for (never made) first.
    waitForKey(KeyUse::Read, [this, source] {
        // The result is not looked at here. What counts is whether a server list exists
        // afterwards, so an import that leaves none returns the user to the entry fields, and one
        // made earlier still leads on.
        ImportWithDialogs(this, source);
        // With a server list in place the wizard's work is done: Continue
        // starts the program on it, with the imported settings.
        if (QFile::exists(ServersPath()))
            showFinalStep();
    });
}

// Reached after a save, after an import and from a refused close, so it may run more than once;
// each step gives the same result when repeated. It goes one way: nothing here restores the entry
// part's size or focus.
void TWizardForm::showFinalStep()
{
    FinalStep_Panel->show();
    FinalStep_Panel->raise();
    setFixedSize(kWidth, kFinalStepHeight);
    // The entry controls lie under the panel or below the window's edge now:
    // Tab passes them by.
    if (auto* entry = findChild<QWidget*>(QStringLiteral("Entry_Panel"))) {
        // findChildren goes through all levels, so the fields inside the group box are reached
        // too. NoFocus shuts out clicks as well as Tab.
        for (QWidget* w : entry->findChildren<QWidget*>())
            w->setFocusPolicy(Qt::NoFocus);
    }
    Continue_Btn->setFocus();
}

// Does not pass the event on to QDialog, whose own closeEvent calls reject() and refuses to close
// if the dialog is still visible. As reject() does nothing here, the window could then never be
// closed.
void TWizardForm::closeEvent(QCloseEvent* event)
{
    if (m_ending || FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// Returns true only when the window may close. With a server file it shows the final step and
// refuses; without one it asks, and a yes ends the program before true is returned.
bool TWizardForm::FormCloseQuery()
{
    // Once saved, the wizard is left only through Continue or Close.
    if (QFile::exists(ServersPath())) {
        showFinalStep();
        return false;
    }
    if (!Dialogs::instance().question(this, QStringLiteral("Information Not Saved"),
                                      kNotSavedQuestion, Dialogs::Icon::Warning))
        return false;
    endProgram();
    return true;
}

void TWizardForm::endProgram()
{
    // Ending the program closes every window, this one included: it must
    // not refuse then.
    m_ending = true;
    // Directly connected slots run inside this emit and may close this window at once, which is
    // why the flag is set first: closeEvent then accepts without asking a second time.
    emit endProgramRequested();
}

void TWizardForm::Continue_BtnClick()
{
    // Set before the restart, so that a close arriving during it is accepted without a question.
    m_ending = true;
    // The single-instance lock is handed over before the new copy starts, so
    // it is not refused as a second one.
    if (!RestartProgram()) {
        // The program goes on after a failed start, so closing must go through FormCloseQuery
        // again.
        m_ending = false;
        Dialogs::instance().error(
            this, QStringLiteral("Unable to start %1")
                      .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath())));
    }
}

void TWizardForm::Close_BtnClick()
{
    // The server file stays: the next start shows the connect window.
    endProgram();
}

// QDialog calls this for Esc and would hide the window without going through closeEvent, and so
// without the question.
void TWizardForm::reject()
{
    // Esc does not leave the wizard; the close box and Cancel ask first.
}

} // namespace ot::ui
