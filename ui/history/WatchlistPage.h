// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/Watchlist.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace ot::ui {

// The watchlist of the Player History window: entries by name or address
// with a note, added, edited, removed, and exported or imported as CSV. It
// works on the run's history and tells it when the list changed.
class WatchlistPage final : public QWidget
{
    Q_OBJECT
public:
    explicit WatchlistPage(QWidget* parent = nullptr);

    // Reads the stored list again.
    void reload();
    // An entry to add, put in the fields for the user to add or change.
    void propose(history::WatchEntry::Kind kind, const QString& pattern);

    void AddWatch_BtnClick();
    void SaveWatch_BtnClick();
    void RemoveWatch_BtnClick();
    void ExportCsv_BtnClick();
    void ImportCsv_BtnClick();
    void WatchListChange();

    const QList<history::WatchEntry>& entries() const { return m_entries; }

    QTreeWidget* Watch_List = nullptr;
    QComboBox* Kind_CB = nullptr;
    QLineEdit* Pattern_Edit = nullptr;
    QLineEdit* Note_Edit = nullptr;
    QPushButton* AddWatch_Btn = nullptr;
    QPushButton* SaveWatch_Btn = nullptr;
    QPushButton* RemoveWatch_Btn = nullptr;
    QPushButton* ExportCsv_Btn = nullptr;
    QPushButton* ImportCsv_Btn = nullptr;

private:
    history::WatchEntry fieldsEntry() const;
    const history::WatchEntry* current() const;
    void changed();

    QList<history::WatchEntry> m_entries;
};

} // namespace ot::ui
