// SPDX-License-Identifier: GPL-3.0-or-later
// The list window's controls and their wiring.
#include "TListForm.h"

#include "ListGrid.h"
#include "TableGridModel.h"
#include "ToolImage.h"
#include "storage/Records.h"
#include "ui/common/BalloonHint.h"
#include "ui/common/HeaderBand.h"
#include "ui/common/Look.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ot::ui {

namespace {

// Builds the widget tree of the list window: a header band above a stack of two pages, each with a
// group box holding a grid and a row of tools, and below it a note with the Save and Close
// buttons. The file-local helpers create labels, buttons and pictures and name them; the page
// builders keep them in the form's public pointers and connect the clicks to the form's handlers.
// buildLayout() calls both page builders and has to run before anything uses those pointers, which
// are null until then.
constexpr QColor kSavedGreen{0, 168, 0};

// The font and palette are copied, changed and set back, because a widget hands out its own as
// const. The label starts hidden and takes no room in the tool row until it is shown.
QLabel* SavedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kSavedGreen);
    label->setPalette(palette);
    label->hide();
    return label;
}

// The page's message area: what a grid editor refused, and why.
QLabel* MessageLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Plain text turns off the automatic rich text detection of QLabel, so a message that quotes
    // angle brackets appears exactly as it was written.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
    label->setPalette(palette);
    label->hide();
    return label;
}

// A push button inside a QDialog starts out auto-default, so a button added to this form should be
// made here, where that is switched off.
QPushButton* Button(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Enter belongs to the grids' editors, never to a button.
    button->setAutoDefault(false);
    return button;
}

ToolImage* Tool(const char* name, ToolImage::Kind kind, const QString& hint, QWidget* parent)
{
    auto* image = new ToolImage(kind, hint, parent);
    image->setObjectName(QLatin1String(name));
    return image;
}

HintIcon* Hint(const char* name, const QString& hint, QWidget* parent)
{
    auto* icon = new HintIcon(hint, parent);
    icon->setObjectName(QLatin1String(name));
    return icon;
}

} // namespace

void TListForm::buildLayout()
{
    // The window cannot be resized. With the root margins at 0 and 8 pixels on each side of a
    // page, a group box gets 708 - 8 - 8 = 692 pixels of width.
    setFixedSize(708, 451);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new HeaderBand(this));

    // The page tabs are hidden: the opener decides the page.
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    ServersPage = buildServersPage();
    CommandsPage = buildCommandsPage();
    // The page constants are the stack's indexes. They have to stay 0 and 1 without a gap, since
    // insertWidget() appends when the index is out of range. The first page inserted becomes the
    // current one until another is chosen.
    PageControl->insertWidget(kServersPage, ServersPage);
    PageControl->insertWidget(kCommandsPage, CommandsPage);
    root->addWidget(PageControl, 1);
}

// Creates the group box with its grid and tools first, then the bottom row, and connects the
// signals last, when all the senders exist.
QWidget* TListForm::buildServersPage()
{
    // The form is only the first parent: insertWidget() in buildLayout() hands the page over to
    // PageControl.
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("ServersPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 6, 8, 8);

    SvrList_GB = new QGroupBox(QStringLiteral("Server List"), page);
    SvrList_GB->setObjectName(QStringLiteral("SvrList_GB"));
    auto* box = new QVBoxLayout(SvrList_GB);
    // The form owns the model, so the model does not go away with the grid or the page that shows
    // it.
    m_serversModel = new TableGridModel(ServerColumns(), this);
    // The names are matched against the header inside setRows(), so they must be set before rows
    // are loaded; set later, they would have no effect until the next load. The match goes by name
    // and not by position, so a file with its columns in another order still gets the right ones
    // masked.
    m_serversModel->setPasswordColumnNames({"ModPass", "RconPass"});
    SvrsGrid = new ListGrid(m_serversModel, {220, 110, 75, 126, 126}, SvrList_GB);
    SvrsGrid->setObjectName(QStringLiteral("SvrsGrid"));
    box->addWidget(SvrsGrid, 1);

    // Made without a parent: box->addLayout() below takes over the row and puts its widgets under
    // the group box.
    auto* tools = new QHBoxLayout;
    AddSrv_Image = Tool("AddSrv_Image", ToolImage::Kind::Add,
                        QStringLiteral("Add a new row/server to the list."), SvrList_GB);
    EditSrv_Image = Tool("EditSrv_Image", ToolImage::Kind::Edit,
                         QStringLiteral("Edit selected cell"), SvrList_GB);
    DelSrv_Image = Tool("DelSrv_Image", ToolImage::Kind::Remove,
                        QStringLiteral("Remove selected row/server from the list."), SvrList_GB);
    KeyAssign_Info_Image = Hint("KeyAssign_Info_Image", QString(), SvrList_GB);
    KeyAssign_Label = new QLabel(QStringLiteral("Key Assigments"), SvrList_GB);
    KeyAssign_Label->setObjectName(QStringLiteral("KeyAssign_Label"));
    // The page is the parent only for now. This label and the message label move under SvrList_GB
    // when the tool row joins the box.
    SvrListSaved_Label =
        SavedLabel("SvrListSaved_Label", QStringLiteral("Server List Saved To Database"), page);
    SvrMessage_Label = MessageLabel("SvrMessage_Label", page);
    for (QWidget* w : std::initializer_list<QWidget*>{AddSrv_Image, EditSrv_Image, DelSrv_Image})
        tools->addWidget(w);
    tools->addSpacing(16);
    tools->addWidget(KeyAssign_Info_Image);
    tools->addWidget(KeyAssign_Label);
    // The stretch keeps the tools at the left edge and pushes the message and the saved label to
    // the right, so showing either one does not shift the tools.
    tools->addStretch(1);
    tools->addWidget(SvrMessage_Label);
    tools->addWidget(SvrListSaved_Label);
    box->addLayout(tools);
    layout->addWidget(SvrList_GB, 1);

    auto* bottom = new QHBoxLayout;
    SvrChanges_Label = new QLabel(
        QStringLiteral(" Note: Changes are only saved to the database after clicking the Save "
                       "button."),
        page);
    SvrChanges_Label->setObjectName(QStringLiteral("SvrChanges_Label"));
    SvrList_SaveList_Btn = Button("SvrList_SaveList_Btn", QStringLiteral("Save"), page);
    ListForm_CloseBtn1 = Button("ListForm_CloseBtn1", QStringLiteral("Close"), page);
    // The stretch factor gives the note all the spare width, which keeps Save and Close at the
    // right edge in their own size.
    bottom->addWidget(SvrChanges_Label, 1);
    bottom->addWidget(SvrList_SaveList_Btn);
    bottom->addWidget(ListForm_CloseBtn1);
    layout->addLayout(bottom);

    // The handlers are ordinary methods without arguments; Qt drops the checked flag that
    // QPushButton::clicked carries. With the form as receiver, a connection ends when either side
    // is destroyed.
    connect(AddSrv_Image, &ToolImage::clicked, this, &TListForm::AddSrv_ImageClick);
    connect(EditSrv_Image, &ToolImage::clicked, this, &TListForm::EditSrv_ImageClick);
    connect(DelSrv_Image, &ToolImage::clicked, this, &TListForm::DelSrv_ImageClick);
    connect(SvrList_SaveList_Btn, &QPushButton::clicked, this,
            &TListForm::SvrList_SaveList_BtnClick);
    connect(ListForm_CloseBtn1, &QPushButton::clicked, this, &TListForm::ListForm_CloseBtn1Click);
    return page;
}

// Repeats the structure of buildServersPage() with its own set of pointers. A change to margins,
// spacing or stretch in one builder has to be made in the other as well if the pages are to stay
// alike.
QWidget* TListForm::buildCommandsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("CommandsPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 6, 8, 8);

    CmdList_GB = new QGroupBox(QStringLiteral("Commands List"), page);
    CmdList_GB->setObjectName(QStringLiteral("CmdList_GB"));
    auto* box = new QVBoxLayout(CmdList_GB);
    // No password names are set on this model, so its list of password columns stays empty and the
    // cells are displayed as they are.
    m_commandsModel = new TableGridModel(CommandColumns(), this);
    CmdsGrid = new ListGrid(m_commandsModel, {135, 373, 150}, CmdList_GB);
    CmdsGrid->setObjectName(QStringLiteral("CmdsGrid"));
    box->addWidget(CmdsGrid, 1);

    auto* tools = new QHBoxLayout;
    AddCmd_Image = Tool("AddCmd_Image", ToolImage::Kind::Add,
                        QStringLiteral("Add a new row/command to the list."), CmdList_GB);
    EditCmd_Image = Tool("EditCmd_Image", ToolImage::Kind::Edit,
                         QStringLiteral("Edit selected cell"), CmdList_GB);
    DelCmd_Image = Tool("DelCmd_Image", ToolImage::Kind::Remove,
                        QStringLiteral("Remove selected row/command  from the list."), CmdList_GB);
    CmdAccess_Image = Hint("CmdAccess_Image",
                           QStringLiteral("Depending on your moderator level,  some commands may "
                                          "not be available to you."),
                           CmdList_GB);
    KeyAssign_Info_Image2 = Hint("KeyAssign_Info_Image2", QString(), CmdList_GB);
    KeyAssign_Label2 = new QLabel(QStringLiteral("Key Assigments"), CmdList_GB);
    KeyAssign_Label2->setObjectName(QStringLiteral("KeyAssign_Label2"));
    CmdListSaved_Label =
        SavedLabel("CmdListSaved_Label", QStringLiteral("Command List Saved To Database"), page);
    CmdMessage_Label = MessageLabel("CmdMessage_Label", page);
    for (QWidget* w : std::initializer_list<QWidget*>{AddCmd_Image, EditCmd_Image, DelCmd_Image})
        tools->addWidget(w);
    tools->addSpacing(16);
    tools->addWidget(CmdAccess_Image);
    tools->addWidget(KeyAssign_Info_Image2);
    tools->addWidget(KeyAssign_Label2);
    tools->addStretch(1);
    tools->addWidget(CmdMessage_Label);
    tools->addWidget(CmdListSaved_Label);
    box->addLayout(tools);
    layout->addWidget(CmdList_GB, 1);

    auto* bottom = new QHBoxLayout;
    CmdChanges_Label = new QLabel(
        QStringLiteral("Note: Changes are only saved to the database after clicking the Save "
                       "button."),
        page);
    CmdChanges_Label->setObjectName(QStringLiteral("CmdChanges_Label"));
    CmdList_SaveList_Btn = Button("CmdList_SaveList_Btn", QStringLiteral("Save"), page);
    ListForm_CloseBtn2 = Button("ListForm_CloseBtn2", QStringLiteral("Close"), page);
    bottom->addWidget(CmdChanges_Label, 1);
    bottom->addWidget(CmdList_SaveList_Btn);
    bottom->addWidget(ListForm_CloseBtn2);
    layout->addLayout(bottom);

    // The commands page has handlers of its own, so a handler need not ask which page is current.
    connect(AddCmd_Image, &ToolImage::clicked, this, &TListForm::AddCmd_ImageClick);
    connect(EditCmd_Image, &ToolImage::clicked, this, &TListForm::EditCmd_ImageClick);
    connect(DelCmd_Image, &ToolImage::clicked, this, &TListForm::DelCmd_ImageClick);
    connect(CmdList_SaveList_Btn, &QPushButton::clicked, this,
            &TListForm::CmdList_SaveList_BtnClick);
    connect(ListForm_CloseBtn2, &QPushButton::clicked, this, &TListForm::ListForm_CloseBtn2Click);
    return page;
}

} // namespace ot::ui
