// SPDX-License-Identifier: GPL-3.0-or-later
#include "TSettingsForm.h"

#include "ColorSwatch.h"
#include "TimeoutSpinBox.h"
#include "platform/ProgramStarter.h"
#include "storage/ProgramSettings.h"
#include "ui/common/Accessibility.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/HeaderBand.h"
#include "ui/common/Look.h"
#include "ui/common/QtColors.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace ot::ui {

namespace {

// The game's own file type first where programs end in ".exe"; elsewhere the
// game program has no extension and only "All files" shows it.
QString GameProgramFilter()
{
    // Qt reads ";;" as the break between filters and offers the first one preselected, so the
    // order of the two parts decides which files show when the dialog opens.
    const QString exe = QStringLiteral("Exe files (*.exe)");
    const QString all = QStringLiteral("All files (*)");
    return ProgramsHaveExtension() ? exe + QStringLiteral(";;") + all
                                   : all + QStringLiteral(";;") + exe;
}

// The group of the console's records, under the program settings.
constexpr int kRecordsGroupHeight = 84;

// A path as the dialog may hand it, with quotes around it, kept without.
QString Unquoted(QString path)
{
    // Takes off one pair at most: the 12 characters of "C:\g\a.exe" with its quotes become the 10
    // between them, by mid(1, 10). A lone quote passes both the start and the end test; the size
    // check leaves it as it is.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    return path;
}

} // namespace

TSettingsForm::TSettingsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Ostrel Tarvex - Settings"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ApplyWindowLook(this);
    // The order matters: FormCreate writes into the fields that buildLayout makes, and they are
    // null before it. FormCreate also emits readTimeoutChanged and answerSilenceChanged while the
    // form is still being constructed, when no other window can be connected yet; a window made
    // later has to take its first values from App().settings.
    buildLayout();
    FormCreate();
}

void TSettingsForm::buildLayout()
{
    // 321 + 84 = 405 high. The size is fixed, so a row added to either group has to be paid for
    // here, or the layout squeezes the others.
    setFixedSize(355, 321 + kRecordsGroupHeight);
    auto* root = new QVBoxLayout(this);
    // No side margins here, so the header band reaches both edges of the window; each row below it
    // brings its own 8 at the left and right.
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(6);
    root->addWidget(new HeaderBand(this));

    auto* group = new QGroupBox(QStringLiteral("Program Settings"), this);
    group->setObjectName(QStringLiteral("ProgramSettings_GB"));
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(6);

    FilenameEdit1 = new QLineEdit(group);
    FilenameEdit1->setObjectName(QStringLiteral("FilenameEdit1"));
    // Chosen in the open-file dialog, never typed.
    FilenameEdit1->setReadOnly(true);
    // addAction hands back the action only. The line edit makes a tool button for it as its own
    // child, which is why the loop below looks the button up by type.
    FilenameEdit1_Button = FilenameEdit1->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                    QLineEdit::TrailingPosition);
    FilenameEdit1_Button->setObjectName(QStringLiteral("FilenameEdit1_Button"));
    FilenameEdit1_Button->setToolTip(QStringLiteral("Browse"));
    // The field's own button for the action: reached with Tab after the field.
    for (QToolButton* browse : FilenameEdit1->findChildren<QToolButton*>())
        MakeKeyboardClickable(browse, QStringLiteral("Browse"));

    Timeout_SpinEdit = new TimeoutSpinBox(group);
    Timeout_SpinEdit->setObjectName(QStringLiteral("Timeout_SpinEdit"));
    Status_OnConn_CB = new QCheckBox(QStringLiteral("Send &status command on connect"), group);
    Status_OnConn_CB->setObjectName(QStringLiteral("Status_OnConn_CB"));
    // Both swatches start with the default colours only until FormCreate puts in the stored ones.
    Console_BGC_Panel = new ColorSwatch(ToQColor(kDefaultConsoleBgColor), group);
    Console_BGC_Panel->setObjectName(QStringLiteral("Console_BGC_Panel"));
    Console_FC_Panel = new ColorSwatch(ToQColor(kDefaultConsoleFontColor), group);
    Console_FC_Panel->setObjectName(QStringLiteral("Console_FC_Panel"));

    // Makes the caption and ties it to its field, but does not place it: the caller puts the label
    // in the grid or in a row.
    auto labelled = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, group);
        LabelField(label, field);
        return label;
    };
    grid->addWidget(labelled(QStringLiteral("&Game Exe Path:"), FilenameEdit1), 0, 0);
    grid->addWidget(FilenameEdit1, 0, 1);
    grid->addWidget(labelled(QStringLiteral("&Receive Timeout:"), Timeout_SpinEdit), 1, 0);
    grid->addWidget(Timeout_SpinEdit, 1, 1);
    grid->addWidget(Status_OnConn_CB, 2, 1);
    // Swatch first, caption to its right, both in the value column; the stretch at the end keeps
    // them together at the left.
    auto swatchRow = [&](ColorSwatch* swatch, const QString& text, int row) {
        auto* line = new QHBoxLayout;
        MakeKeyboardClickable(swatch, QString());
        line->addWidget(swatch);
        line->addWidget(labelled(text, swatch));
        line->addStretch(1);
        grid->addLayout(line, row, 1);
    };
    swatchRow(Console_BGC_Panel, QStringLiteral("Console &BG Color"), 3);
    swatchRow(Console_FC_Panel, QStringLiteral("Console &Font Color"), 4);
    // Fills rows 5 and 6 of this grid; a row added above has to move the number passed here.
    buildConsoleExtras(grid, group, 5);
    grid->setColumnStretch(1, 1);
    auto* groupRow = new QHBoxLayout;
    groupRow->setContentsMargins(8, 0, 8, 0);
    groupRow->addWidget(group);
    // The stretch of 1 gives this group the height left over, as the records group below has a
    // fixed one.
    root->addLayout(groupRow, 1);
    auto* recordsRow = new QHBoxLayout;
    recordsRow->setContentsMargins(8, 0, 8, 0);
    recordsRow->addWidget(buildRecordsGroup());
    root->addLayout(recordsRow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    SaveInI_Btn = new QPushButton(QStringLiteral("Save"), this);
    SaveInI_Btn->setObjectName(QStringLiteral("SaveInI_Btn"));
    Close_Btn = new QPushButton(QStringLiteral("Close"), this);
    Close_Btn->setObjectName(QStringLiteral("Close_Btn"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would
    // then press one of them, for instance saving while a number is being typed.
    for (QPushButton* b : {SaveInI_Btn, Close_Btn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    // Connected before FormCreate loads the settings, so a value set there would run its handler
    // at once; this is why FormCreate blocks signals while it fills the fields.
    connect(FilenameEdit1_Button, &QAction::triggered, this,
            &TSettingsForm::FilenameEdit1ButtonClick);
    connect(Timeout_SpinEdit, &QSpinBox::valueChanged, this,
            &TSettingsForm::Timeout_SpinEditChange);
    connect(Status_OnConn_CB, &QCheckBox::toggled, this, &TSettingsForm::Status_OnConn_CBClick);
    connect(Console_BGC_Panel, &ColorSwatch::clicked, this, &TSettingsForm::Console_BGC_PanelClick);
    connect(Console_FC_Panel, &ColorSwatch::clicked, this, &TSettingsForm::Console_FC_PanelClick);
    connect(SaveInI_Btn, &QPushButton::clicked, this, &TSettingsForm::SaveInI_BtnClick);
    connect(Close_Btn, &QPushButton::clicked, this, &TSettingsForm::Close_BtnClick);
}

void TSettingsForm::buildConsoleExtras(QGridLayout* grid, QWidget* group, int row)
{
    PlayerSlots_CB =
        new QCheckBox(QStringLiteral("Ask the server for &player slots (Rcon mode)"), group);
    PlayerSlots_CB->setObjectName(QStringLiteral("PlayerSlots_CB"));
    QuickAnswers_CB = new QCheckBox(QStringLiteral("&Quick answers after"), group);
    QuickAnswers_CB->setObjectName(QStringLiteral("QuickAnswers_CB"));
    QuickAnswers_CB->setToolTip(
        QStringLiteral("An answer ends after this silence, longer where the server's round trip "
                       "or the gaps between its datagrams are long. Off: every answer waits "
                       "out the receive time-out."));
    QuickAnswers_SpinEdit = new QSpinBox(group);
    QuickAnswers_SpinEdit->setObjectName(QStringLiteral("QuickAnswers_SpinEdit"));
    // The range comes before the value: a spin box clamps what it is given to its present range,
    // which is 0 to 99 until set.
    QuickAnswers_SpinEdit->setRange(kMinAnswerSilenceMs, kMaxAnswerSilenceMs);
    QuickAnswers_SpinEdit->setSingleStep(10);
    // This number stays in the disabled spin box when the stored choice is off, and is what the
    // admin gets on ticking the box.
    QuickAnswers_SpinEdit->setValue(kDefaultAnswerSilenceMs);
    QuickAnswers_SpinEdit->setSuffix(QStringLiteral(" ms"));
    QuickAnswers_SpinEdit->setAccessibleName(
        QStringLiteral("Shortest silence that ends an answer"));
    // Across both columns: the texts are longer than the value column.
    grid->addWidget(PlayerSlots_CB, row, 0, 1, 2);
    // The box, the number and the label read as one sentence: "Quick answers after ... ms of
    // silence".
    auto* line = new QHBoxLayout;
    line->addWidget(QuickAnswers_CB);
    line->addWidget(QuickAnswers_SpinEdit);
    line->addWidget(new QLabel(QStringLiteral("of silence"), group));
    line->addStretch(1);
    grid->addLayout(line, row + 1, 0, 1, 2);
    connect(PlayerSlots_CB, &QCheckBox::toggled, this, &TSettingsForm::PlayerSlots_CBClick);
    // Both signals lead to one slot, which reads the two widgets afresh, so it does not matter
    // which of them changed.
    connect(QuickAnswers_CB, &QCheckBox::toggled, this, &TSettingsForm::QuickAnswersChange);
    connect(QuickAnswers_SpinEdit, &QSpinBox::valueChanged, this,
            &TSettingsForm::QuickAnswersChange);
}

void TSettingsForm::PlayerSlots_CBClick()
{
    App().settings.playerSlots = PlayerSlots_CB->isChecked();
}

void TSettingsForm::QuickAnswersChange()
{
    // Like the receive time-out: in force for the next exchange, before Save.
    QuickAnswers_SpinEdit->setEnabled(QuickAnswers_CB->isChecked());
    // One number holds both choices: 0 means off, anything above it is the silence in
    // milliseconds. Unticking stores 0 but leaves the number in the spin box, so ticking again
    // while the form exists brings it back.
    const int ms = QuickAnswers_CB->isChecked() ? QuickAnswers_SpinEdit->value() : 0;
    App().settings.answerSilenceMs = ms;
    emit answerSilenceChanged(ms);
}

QWidget* TSettingsForm::buildRecordsGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Console Records"), this);
    group->setObjectName(QStringLiteral("ConsoleRecords_GB"));
    // 84 - 6 = 78: with the root layout's spacing of 6 above it, the group takes up exactly the 84
    // that buildLayout added to the window's height.
    group->setFixedHeight(kRecordsGroupHeight - 6);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(4);
    CommandHistory_CB =
        new QCheckBox(QStringLiteral("Keep a &history of the commands sent"), group);
    CommandHistory_CB->setObjectName(QStringLiteral("CommandHistory_CB"));
    CommandHistory_CB->setToolTip(
        QStringLiteral("Up and Down in the command box recall the commands sent to the server."));
    ClearHistory_Btn = new QPushButton(QStringLiteral("Clear history"), group);
    ClearHistory_Btn->setObjectName(QStringLiteral("ClearHistory_Btn"));
    // As with Save and Close, Enter in another field must not press it and bring up the question.
    ClearHistory_Btn->setAutoDefault(false);
    SessionLog_CB = new QCheckBox(QStringLiteral("Write a session &log in the Logs folder"), group);
    SessionLog_CB->setObjectName(QStringLiteral("SessionLog_CB"));
    SessionLog_CB->setToolTip(
        QStringLiteral("Every console record also goes to a file per server and day."));
    grid->addWidget(CommandHistory_CB, 0, 0);
    grid->addWidget(ClearHistory_Btn, 0, 1);
    grid->addWidget(SessionLog_CB, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    connect(CommandHistory_CB, &QCheckBox::toggled, this, &TSettingsForm::CommandHistory_CBClick);
    connect(ClearHistory_Btn, &QPushButton::clicked, this, &TSettingsForm::ClearHistory_BtnClick);
    connect(SessionLog_CB, &QCheckBox::toggled, this, &TSettingsForm::SessionLog_CBClick);
    return group;
}

void TSettingsForm::FormCreate()
{
    // The settings of the run come from here, once, before any window reads
    // them.
    ProgramSettings& settings = App().settings;
    // `settings` is a reference to the run's own settings, so this replaces them whole, and what
    // the handlers called below write shows through it too.
    settings = LoadProgramSettings();
    const QSignalBlocker blockPath(FilenameEdit1);
    const QSignalBlocker blockStatus(Status_OnConn_CB);
    // Held until the end of the method, so that setValue stays silent and the handler runs once,
    // by the direct call after it.
    const QSignalBlocker blockTimeout(Timeout_SpinEdit);
    FilenameEdit1->setText(settings.gameExePath);
    Status_OnConn_CB->setChecked(settings.statusOnConnect);
    // A stored number outside the limits is shown as the number in force.
    Timeout_SpinEdit->setValue(settings.receiveTimeoutMs);
    // Called by hand because the spin box may have clamped the stored number: this writes the
    // number shown, and its text, back into the settings. The signal could not be relied on for
    // that, as none is emitted when the value equals the one already there.
    Timeout_SpinEditChange();
    Console_BGC_Panel->setColor(ConsoleBgQColor(settings));
    Console_FC_Panel->setColor(ConsoleFontQColor(settings));
    const int quick = settings.answerSilenceMs;
    // Not blocked: if the tick changes, the handler only writes back the value just read.
    PlayerSlots_CB->setChecked(settings.playerSlots);
    {
        // Without the blockers, ticking the box would run QuickAnswersChange while the spin box
        // still holds the default, and that number would be put in force and announced before the
        // stored one.
        const QSignalBlocker blockQuick(QuickAnswers_CB);
        const QSignalBlocker blockQuickMs(QuickAnswers_SpinEdit);
        // Zero or less counts as off: a stored -5 leaves the box unticked, and QuickAnswersChange
        // then turns it into 0.
        QuickAnswers_CB->setChecked(quick > 0);
        if (quick > 0)
            QuickAnswers_SpinEdit->setValue(quick);
    }
    // Needed even when nothing changed above: it also enables or disables the spin box to match
    // the tick, and stores the number after the spin box has clamped it.
    QuickAnswersChange();
    const QSignalBlocker blockHistory(CommandHistory_CB);
    const QSignalBlocker blockLog(SessionLog_CB);
    CommandHistory_CB->setChecked(settings.commandHistory);
    SessionLog_CB->setChecked(settings.sessionLog);
}

void TSettingsForm::Settings1Click()
{
    // Set before show(), since Qt does not apply a new modality to a window already visible.
    // Unlike exec(), show() returns at once, so the caller goes on while the form is open. The
    // fields are not loaded again here.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void TSettingsForm::FilenameEdit1ButtonClick()
{
    const QString current = FilenameEdit1->text();
    // The dialog opens in the folder of the present program; with no path yet the folder is left
    // empty and the choice falls to the dialog.
    const QString dir = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    QString chosen = Unquoted(
        Dialogs::instance().openFileName(this, QStringLiteral("Open"), dir, GameProgramFilter()));
    // An empty result changes nothing: the field and the settings keep the earlier path.
    if (chosen.isEmpty())
        return;
    // The dialog's default extension: a name typed without one means the .exe.
    if (QFileInfo(chosen).suffix().isEmpty() && !QFileInfo::exists(chosen) &&
        QFileInfo::exists(chosen + QStringLiteral(".exe")))
        chosen += QStringLiteral(".exe");
    // "C:\g\play" has become "C:\g\play.exe" by now only if the first does not exist and the
    // second does; any other name is taken as chosen, even if there is no such file. The path is
    // in force for the run at once, and Save stores it.
    FilenameEdit1->setText(chosen);
    App().settings.gameExePath = chosen;
}

void TSettingsForm::Timeout_SpinEditChange()
{
    // In force for the next read at once, before and without Save.
    const int ms = Timeout_SpinEdit->value();
    // The number and its text form are kept side by side in the settings and have to change
    // together, here as in SaveInI_BtnClick.
    App().settings.receiveTimeoutMs = ms;
    App().settings.receiveTimeoutText = ReceiveTimeoutText(ms);
    emit readTimeoutChanged(ms);
}

void TSettingsForm::Status_OnConn_CBClick()
{
    App().settings.statusOnConnect = Status_OnConn_CB->isChecked();
}

// Like the status choice, in force for the run at once; Save keeps it.
void TSettingsForm::CommandHistory_CBClick()
{
    App().settings.commandHistory = CommandHistory_CB->isChecked();
}

void TSettingsForm::SessionLog_CBClick()
{
    App().settings.sessionLog = SessionLog_CB->isChecked();
}

void TSettingsForm::ClearHistory_BtnClick()
{
    if (!Dialogs::instance().question(this, QStringLiteral("Clear History"),
                                      QStringLiteral("Forget the commands sent to every server?")))
        return;
    // Takes effect on the answer to the question, without waiting for Save, and leaves the choice
    // to keep a history as it is.
    const WriteResult result = App().history.clear();
    if (!result.ok())
        Dialogs::instance().error(this, result.error);
}

void TSettingsForm::chooseColor(ColorSwatch* swatch)
{
    // The console keeps its colours until Save.
    if (const std::optional<QColor> chosen = Dialogs::instance().color(this, swatch->color()))
        swatch->setColor(*chosen);
}

void TSettingsForm::Console_BGC_PanelClick()
{
    chooseColor(Console_BGC_Panel);
}

void TSettingsForm::Console_FC_PanelClick()
{
    chooseColor(Console_FC_Panel);
}

void TSettingsForm::SaveInI_BtnClick()
{
    // Works on a copy. Settings with no field here, such as overviewPollSeconds, are carried over
    // unchanged, and a failed save leaves those of the run untouched.
    ProgramSettings settings = App().settings;
    settings.gameExePath = FilenameEdit1->text();
    settings.statusOnConnect = Status_OnConn_CB->isChecked();
    settings.receiveTimeoutMs = Timeout_SpinEdit->value();
    settings.receiveTimeoutText = ReceiveTimeoutText(settings.receiveTimeoutMs);
    // Until now the chosen colours were held by the swatches alone; the other fields have already
    // written theirs to App().settings as they changed.
    settings.consoleBgColor = FromQColor(Console_BGC_Panel->color());
    settings.consoleFontColor = FromQColor(Console_FC_Panel->color());
    settings.playerSlots = PlayerSlots_CB->isChecked();
    // The same rule as in QuickAnswersChange: 0 stands for off.
    settings.answerSilenceMs = QuickAnswers_CB->isChecked() ? QuickAnswers_SpinEdit->value() : 0;
    settings.commandHistory = CommandHistory_CB->isChecked();
    settings.sessionLog = SessionLog_CB->isChecked();
    const WriteResult result = SaveProgramSettings(settings);
    if (!result.ok()) {
        // The form stays open with its fields as they are, so Save can be pressed again. The run
        // keeps its old colours, while the choices already in force stay so.
        Dialogs::instance().error(this, result.error);
        return;
    }
    // Assigned before the signal, so that whoever answers settingsSaved by reading App().settings
    // finds the new colours there.
    App().settings = settings;
    emit settingsSaved();
    close();
}

} // namespace ot::ui
