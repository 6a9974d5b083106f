// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "console/ConsoleDocument.h"
#include "console/SentCommandRecorder.h"
#include "core/ConnectedServer.h"
#include "protocol/ServerLink.h"

#include <QDateTime>
#include <QGroupBox>
#include <QKeySequence>

class QLabel;
class QMenu;
class QTextEdit;

namespace ot::ui {

class ConsoleFindDialog;
class IpInfoPanel;

// The window's shortcuts for the console's tools (its Edit and File menus),
// named in the tools' tooltips.
inline constexpr QKeyCombination kCopyKeys = Qt::CTRL | Qt::Key_C;
inline constexpr QKeyCombination kClearKeys = QKeyCombination(Qt::Key_Delete);
inline constexpr QKeyCombination kFindKeys = Qt::CTRL | Qt::Key_F;
inline constexpr QKeyCombination kSaveKeys = Qt::CTRL | Qt::Key_S;

// The "Console" group: the console document and its view, the records of the
// work done (the session log), find, save as log and the small tools under
// the console, and the GeoIP panel over its lower left.
class ConsolePanel final : public QGroupBox
{
    Q_OBJECT
public:
    explicit ConsolePanel(QWidget* parent = nullptr);
    ~ConsolePanel() override;

    ConsoleDocument& console() { return m_console; }
    // Applies the console colours of the run's settings.
    void applySettings();

    // The console search position: 1-based start of the last match the find
    // step selected, 0 when none since the find dialog was opened.
    int consoleSearchPosition() const { return m_searchPos; }
    ConsoleFindDialog* findDialog() const { return m_findDialog; }

    // The server shown, for the session log.
    void setServer(const ot::ConnectedServer& server);
    // A finished exchange: its record goes into the console and the log.
    void showExchange(const CommandExchange& exchange);
    // A command run here without the server (TrackIP), and a line about it.
    void showLocalCommand(const QByteArray& command);
    void showNote(const QByteArray& note);
    // A line of the program's own (a watch alert), with every letter it has.
    void showAlert(const QString& line);
    // The GeoIP panel: the lookup's text (label HTML) and the flag picture.
    void showLookup(const QString& html);
    void showFlag(const QByteArray& image);

    // Console tools.
    void SelectAll2Click();
    void SelectAll1Click();
    void Console_Copy_ImageClick();
    void Console_Clear_ImageClick();
    void Console_Find_IamgeClick();
    void FDFind();
    void Console_Savelog_ImageClick();
    void OpenLogsFolder_MIClick();

signals:
    // Server variables a cvarlist answer named.
    void variablesNamed(const QByteArrayList& names);

protected:
    // The console takes the group's room; the tools stay at its lower right.
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildConsoleTools();
    void buildConsoleMenu();
    void scrollConsoleToEnd();
    void noteLogResult(const QString& failure);

    ConsoleDocument m_console;
    SentCommandRecorder m_recorder;
    QByteArray m_serverName;
    QByteArray m_ip;
    QByteArray m_port;
    int m_searchPos = 0;
    ConsoleFindDialog* m_findDialog = nullptr;
    bool m_logFailureShown = false;
    QWidget* m_toolStrip = nullptr;

public:
    QTextEdit* ConsoleRE = nullptr;
    QLabel* Console_Copy_Image = nullptr;
    QLabel* Console_Clear_Image = nullptr;
    QLabel* Console_Find_Image = nullptr;
    QLabel* Console_Savelog_Image = nullptr;
    QMenu* ConsolePopup = nullptr;
    IpInfoPanel* IPInfo_Panel = nullptr;
    QLabel* FlagImage = nullptr;
    QLabel* IPInfo_Label = nullptr;
};

} // namespace ot::ui
