// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/PlayerHistory.h"

#include <QElapsedTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace ot::ui {

class WatchlistPage;

// The Player History window: the sightings of players.sqlite searched by a
// name part, an address or prefix, a server and dates, newest first; the
// selected one's "also seen as"; its address copied, banned on the
// connected server (through the ban dialog, never at once) or watched; a
// player forgotten. The Watchlist page edits the watched names and
// addresses. The history is the run's (App().playerHistory()).
class TPlayerHistoryForm final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHistoryPage = 0;
    static constexpr int kWatchlistPage = 1;

    explicit TPlayerHistoryForm(QWidget* parent = nullptr);
    ~TPlayerHistoryForm() override;

    // Tools > Player History: the window as it was left.
    void PlayerHistory1Click();
    // The window searched for `text` (a name part or an address); an empty
    // text only opens it.
    void showHistoryOf(const QString& text);

    void Search_BtnClick();
    void ResultsChange();
    void CopyAddress_BtnClick();
    void BanAddress_BtnClick();
    void WatchName_BtnClick();
    void WatchAddress_BtnClick();
    void Forget_BtnClick();
    void SaveHistorySettings_BtnClick();

    // The sightings the last search found, as listed.
    const QList<history::Sighting>& results() const { return m_results; }

    QTabWidget* HistoryPages = nullptr;
    QLineEdit* Search_Edit = nullptr;
    QComboBox* Server_CB = nullptr;
    QCheckBox* Dates_Check = nullptr;
    QDateEdit* From_Date = nullptr;
    QDateEdit* To_Date = nullptr;
    QPushButton* Search_Btn = nullptr;
    QTreeWidget* Results_List = nullptr;
    QListWidget* AlsoNames_List = nullptr;
    QListWidget* AlsoAddresses_List = nullptr;
    QPushButton* CopyAddress_Btn = nullptr;
    QPushButton* BanAddress_Btn = nullptr;
    QPushButton* WatchName_Btn = nullptr;
    QPushButton* WatchAddress_Btn = nullptr;
    QPushButton* Forget_Btn = nullptr;
    QLabel* Status_Label = nullptr;
    QCheckBox* RecordPlayers_Check = nullptr;
    QSpinBox* KeepDays_Spin = nullptr;
    QSpinBox* MaxSize_Spin = nullptr;
    QCheckBox* WatchSound_Check = nullptr;
    QPushButton* SaveHistorySettings_Btn = nullptr;
    WatchlistPage* Watchlist = nullptr;

signals:
    // Ban this address on the connected server: the ban dialog opens filled in.
    void banRequested(const QByteArray& ip);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHistoryPage();
    QWidget* buildSettingsRow(QWidget* page);
    void fillServerBox();
    void showSettings();
    const history::Sighting* selected() const;
    void showUnavailable();

    void showResults(const QList<history::Sighting>& found);

    QList<history::Sighting> m_results;
    bool m_searchWaiting = false; // a search asked for while the history opened
    // The answers the window waits for; an older answer is dropped.
    quint64 m_search = 0;
    quint64 m_also = 0;
    int m_searchLimit = 0;
    QElapsedTimer m_searchTook;
};

} // namespace ot::ui
