// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QList>
#include <QVariant>

namespace ot {

// The live player table. It holds the grid exactly as FillGridFromLines builds
// it: grid row 0 is the header row ("Score Ping Name" in columns 1 to 3),
// grid column 0 numbers the rows 1, 2, 3 ... and is hidden in the window.
//
// As a Qt model, grid row 0 is the horizontal header and grid rows 1.. are
// model rows 0..; column numbers are the same in both. Read-only.
class PlayerTableModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        NumCol = 0,
        ScoreCol = 1,
        PingCol = 2,
        NameCol = 3
    };
    static constexpr int kNumColWidth = 0;
    static constexpr int kScoreColWidth = 40;
    static constexpr int kPingColWidth = 40;
    static constexpr int kNameColWidth = 141;

    explicit PlayerTableModel(QObject* parent = nullptr);

    // --- the grid ---
    int gridRowCount() const { return static_cast<int>(m_cells.size()); }
    int gridColumnCount() const { return m_columns; }
    // Empty outside the grid.
    QByteArray cell(int gridRow, int column) const;
    // Replaces every cell; rows shorter than `columns` are padded with
    // empty cells. With the columns unchanged the rows change in place: a
    // player still listed keeps his row (its cells change), those gone are
    // removed and newcomers inserted, so a view keeps its current row and
    // focus. Other column counts reset the model.
    void setGrid(QList<QByteArrayList> rows, int columns);
    const QList<QByteArrayList>& grid() const { return m_cells; }
    // Empties every player cell (grid rows and columns from 1), keeping the
    // size and the header row.
    void clearPlayerCells();

    // --- player details, shown after the grid's columns ---
    // What the server's slot list says about the player of one grid row.
    struct RowDetail
    {
        QByteArray slot; // one slot, or several joined by "/" for a shared name
        QByteArray team;
        QByteArray ip;
    };
    enum DetailColumn
    {
        SlotDetail = 0,
        TeamDetail = 1,
        IpDetail = 2,
        DetailColumns = 3
    };
    static constexpr int kSlotColWidth = 34;
    static constexpr int kTeamColWidth = 72;
    static constexpr int kIpColWidth = 96;
    // One entry per grid row from 1; with `shown` off the columns go away.
    void setRowDetails(QList<RowDetail> rows, bool shown);
    bool detailsShown() const { return m_detailsShown; }
    // The model column of a detail column (after the grid's last column).
    int detailColumn(DetailColumn which) const { return m_columns + which; }
    RowDetail rowDetail(int gridRow) const;

    // --- watch marks: the rows of watched players ---
    // `notes` by shown name: the rows of those names get `background` (a
    // brush the view understands) and the note as their tip, and the name
    // cell `picture` (an icon) and the note as its description, so the mark
    // is more than a colour. Marks go with the name through new grids.
    void setWatchMarks(QHash<QByteArray, QString> notes, QVariant background,
                       QVariant picture = {});
    // What a watched player's mark says: "Watched player", and the note.
    static QString watchTip(const QString& note);
    // The same as plain text (what a screen reader reads of the name cell).
    static QString watchText(const QString& note);
    bool isWatchMarked(int gridRow) const;

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<QByteArrayList> m_cells;
    int m_columns = 0;
    QList<RowDetail> m_details;
    bool m_detailsShown = false;
    void replaceRows(QList<QByteArrayList> rows);
    const QString* watchNote(int gridRow) const;

    QHash<QByteArray, QString> m_watchNotes;
    QVariant m_watchBackground;
    QVariant m_watchPicture;
};

} // namespace ot
