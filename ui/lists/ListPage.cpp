// SPDX-License-Identifier: GPL-3.0-or-later
#include "ListPage.h"

#include "ListGrid.h"
#include "TableGridModel.h"
#include "ToolImage.h"
#include "ui/common/Accessibility.h"
#include "ui/common/BalloonHint.h"
#include "ui/common/Dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ot::ui {

namespace {

// Builds one list page from a set of names and texts and runs its row tools on a model the page
// owns. A click on a tool goes to addRow, editCell or removeRow, which change the model or open
// the grid's editor; no file is touched here. Refused input travels the other way, from the grid's
// signal to the red label. Either label coming into view emits labelShown, and the window holding
// the page later calls hideLabels.
constexpr QColor kSavedGreen{0, 168, 0};

QLabel* SavedLabelOf(const char* name, const QString& text, QWidget* parent)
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
QLabel* MessageLabelOf(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
    label->setPalette(palette);
    label->hide();
    return label;
}

QPushButton* Button(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Enter belongs to the grids' editors, never to a button.
    button->setAutoDefault(false);
    return button;
}

// A row tool, reached with Tab and used with Space or Enter as with a click.
ToolImage* Tool(const char* name, ToolImage::Kind kind, const QString& toolName,
                const QString& hint, QWidget* parent)
{
    auto* image = new ToolImage(kind, hint, parent);
    image->setObjectName(QLatin1String(name));
    MakeKeyboardClickable(image, toolName);
    image->setAccessibleDescription(hint);
    return image;
}

HintIcon* Hint(const char* name, const QString& hint, QWidget* parent)
{
    auto* icon = new HintIcon(hint, parent);
    icon->setObjectName(QLatin1String(name));
    return icon;
}

} // namespace

// Copying names copies its const char* members as pointers only, so string literals suit them;
// removeRow needs the QString texts again later.
ListPage::ListPage(const Names& names, QWidget* parent) : QWidget(parent), m_names(names)
{
    setObjectName(QLatin1String(names.page));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);

    Group = new QGroupBox(names.groupTitle, this);
    Group->setObjectName(QLatin1String(names.group));
    auto* box = new QVBoxLayout(Group);
    m_model = new TableGridModel(names.columns, this);
    Grid = new ListGrid(m_model, names.widths, Group);
    Grid->setObjectName(QLatin1String(names.grid));
    Grid->setAccessibleName(names.gridName);
    box->addWidget(Grid, 1);

    auto* tools = new QHBoxLayout;
    AddImage =
        Tool(names.add, ToolImage::Kind::Add, QStringLiteral("Add row"), names.addHint, Group);
    EditImage = Tool(names.edit, ToolImage::Kind::Edit, QStringLiteral("Edit cell"),
                     QStringLiteral("Edit selected cell"), Group);
    RemoveImage = Tool(names.remove, ToolImage::Kind::Remove, QStringLiteral("Remove row"),
                       names.removeHint, Group);
    // Without an extra hint the pointer stays null, so it is tested again before the tool row
    // takes it.
    if (names.extraHint)
        ExtraHint = Hint(names.extraHint, names.extraHintText, Group);
    // The hint text is empty here; TListForm::FormShow sets it as the tooltip once both pages have
    // loaded.
    KeyHint = Hint(names.keyHint, QString(), Group);
    // The keys of the grid are what a screen reader tells of it.
    KeyHint->describe(Grid);
    KeyLabel = new QLabel(QStringLiteral("Key Assigments"), Group);
    KeyLabel->setObjectName(QLatin1String(names.keyLabel));
    SavedLabel = SavedLabelOf(names.saved, names.savedText, this);
    MessageLabel = MessageLabelOf(names.message, this);
    for (QWidget* w : std::initializer_list<QWidget*>{AddImage, EditImage, RemoveImage})
        tools->addWidget(w);
    tools->addSpacing(16);
    if (ExtraHint)
        tools->addWidget(ExtraHint);
    tools->addWidget(KeyHint);
    tools->addWidget(KeyLabel);
    tools->addStretch(1);
    tools->addWidget(MessageLabel);
    tools->addWidget(SavedLabel);
    // The tool row gets its parent widget here, so the labels created with the page as parent
    // become children of Group.
    box->addLayout(tools);
    layout->addWidget(Group, 1);

    auto* bottom = new QHBoxLayout;
    ChangesLabel = new QLabel(names.changesText, this);
    ChangesLabel->setObjectName(QLatin1String(names.changes));
    SaveBtn = Button(names.save, QStringLiteral("Save"), this);
    CloseBtn = Button(names.close, QStringLiteral("Close"), this);
    bottom->addWidget(ChangesLabel, 1);
    bottom->addWidget(SaveBtn);
    bottom->addWidget(CloseBtn);
    layout->addLayout(bottom);

    // Save and Close are left unconnected here; TListForm connects them when it builds its layout.
    connect(AddImage, &ToolImage::clicked, this, &ListPage::addRow);
    connect(EditImage, &ToolImage::clicked, this, &ListPage::editCell);
    connect(RemoveImage, &ToolImage::clicked, this, &ListPage::removeRow);
    connect(Grid, &ListGrid::lineBreakRefused, this, &ListPage::showLineBreakRefused);
}

void ListPage::showRows(const TableRows& rows, const QList<StoredCell>& unreadable)
{
    m_model->setRows(rows, unreadable);
    // Comes after setRows because the cell must exist in the model; with no records the index is
    // invalid and no cell is chosen.
    Grid->setCurrentCell(0, 0);
}

void ListPage::addRow()
{
    m_model->appendEmptyRow();
    // The new row is the last one: a table of 3 rows grows to 4 and row 3 becomes current, which
    // editCurrentCell then opens.
    Grid->setCurrentCell(m_model->rowCount() - 1, 0);
    Grid->editCurrentCell();
}

void ListPage::editCell()
{
    Grid->editCurrentCell();
}

void ListPage::removeRow()
{
    // A table in this window never loses its last record.
    if (m_model->rowCount() == 1) {
        Dialogs::instance().message(window(), m_names.lastRowRefusal);
        return;
    }
    // row() is -1 when no cell is current, which also covers an empty table, since the check above
    // stops at exactly one row.
    const int row = Grid->currentIndex().row();
    if (row < 0)
        return;
    if (!Dialogs::instance().question(window(), m_names.removeCaption, m_names.removeQuestion,
                                      Dialogs::Icon::Question))
        return;
    m_model->removeRowAt(row);
}

void ListPage::showSaved()
{
    // TListForm answers labelShown with a timer of 1800 ms that hides the labels of both pages and
    // is not restarted while it runs, so a label shown 1000 ms into it stays for about 800 ms.
    SavedLabel->show();
    emit labelShown();
}

void ListPage::showLineBreakRefused()
{
    MessageLabel->setText(QStringLiteral("A value cannot hold a line break; it was not taken."));
    MessageLabel->show();
    emit labelShown();
}

void ListPage::hideLabels()
{
    SavedLabel->hide();
    MessageLabel->hide();
}

} // namespace ot::ui
