// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/Records.h"

#include <QWidget>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace ot::ui {

class HintIcon;
class ListGrid;
class TableGridModel;
class ToolImage;

// One page of the list window: a group box with an editable grid of a table
// file and its row tools (add, edit, remove, the key hint), the page's
// saved and message labels, the note on saving, and Save and Close. The page
// edits its own copy of the rows; what Save and Close do is the subclass's.
class ListPage : public QWidget
{
    Q_OBJECT
public:
    // The object names and texts of one page's controls.
    struct Names
    {
        const char* page;
        const char* group;
        QString groupTitle;
        const char* grid;
        QByteArrayList columns; // the grid's standard columns
        QList<int> widths;
        const char* add;
        QString addHint;
        const char* edit;
        const char* remove;
        QString removeHint;
        // A hint image before the key hint; none when `extraHint` is null.
        const char* extraHint;
        QString extraHintText;
        const char* keyHint;
        const char* keyLabel;
        const char* saved;
        QString savedText;
        const char* message;
        const char* changes;
        QString changesText;
        const char* save;
        const char* close;
        // Remove: the refusal for the last row, the question's caption and text.
        QString lastRowRefusal;
        QString removeCaption;
        QString removeQuestion;
        // What a screen reader calls the grid.
        QString gridName;
    };

    ListPage(const Names& names, QWidget* parent);

    TableGridModel* gridModel() const { return m_model; }

    // The grid shows `rows` (header first); the first record's first cell
    // becomes current.
    void showRows(const TableRows& rows, const QList<StoredCell>& unreadable = {});

    // Row tools.
    void addRow();
    void editCell();
    void removeRow();

    // The saved label after a Save.
    void showSaved();
    void hideLabels();

    QGroupBox* Group = nullptr;
    ListGrid* Grid = nullptr;
    ToolImage* AddImage = nullptr;
    ToolImage* EditImage = nullptr;
    ToolImage* RemoveImage = nullptr;
    HintIcon* ExtraHint = nullptr;
    HintIcon* KeyHint = nullptr;
    QLabel* KeyLabel = nullptr;
    QLabel* SavedLabel = nullptr;
    QLabel* MessageLabel = nullptr;
    QLabel* ChangesLabel = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

signals:
    // The saved or the message label came into view: the window hides it
    // again after a while.
    void labelShown();

private:
    void showLineBreakRefused();

    Names m_names;
    TableGridModel* m_model = nullptr;
};

} // namespace ot::ui
