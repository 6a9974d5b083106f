// SPDX-License-Identifier: GPL-3.0-or-later
// One answer, one reading: the same status answers, sent by a simulated
// server, read by the main window's table path, the servers overview (polling
// for real), the player history's name rule and the command line in its three
// forms (the real program) give the same facts.
#include "UiFixture.h"

#include "../cli/CliProcess.h"
#include "core/StatusTable.h"
#include "history/PlayerHistory.h"
#include "protocol/PlayerTableModel.h"
#include "protocol/StatusSnapshot.h"
#include "ui/overview/OverviewModel.h"
#include "ui/overview/TOverviewForm.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace ot;
using namespace ot::test;
using ot::ui::OverviewModel;

namespace {

// What every front must agree on.
struct Facts
{
    QByteArray map;               // "Not Found" when missing
    std::optional<bool> password; // the padlock; nothing when the server does not say
    std::optional<int> maximum;
    QList<std::tuple<int, int, QByteArray>> players; // score, ping, name as shown

    // Players compare in order, and an empty optional differs from false or 0, so "unknown" can't
    // pass for "no password" or a maximum of 0.
    bool operator==(const Facts&) const = default;
};

// GoogleTest finds this by argument lookup and prints both sides of a failed EXPECT_EQ with it; an
// empty optional prints as "unknown", apart from "no".
std::ostream& operator<<(std::ostream& os, const Facts& f)
{
    os << "map=" << f.map.constData()
       << " password=" << (f.password ? (*f.password ? "yes" : "no") : "unknown")
       << " maximum=" << (f.maximum ? std::to_string(*f.maximum) : "unknown") << " players=";
    for (const auto& [score, ping, name] : f.players)
        os << '[' << score << ',' << ping << ",'" << name.constData() << "']";
    return os;
}

// One server answer and what it must be read as. The facts are those the command line reports; the
// test derives the windows' variant from them, with an unknown password turned into no padlock.
struct Case
{
    const char* what;
    QByteArray variables; // the variables line
    QByteArrayList playerLines;
    Facts facts;
};

// Stripping one code can expose another, so cleaning must repeat: "^^77" loses "^7", leaving "^7",
// which goes too, and the name ends up empty; "^^21Bob" becomes "^1Bob", then "Bob". Scores must
// differ within a case, because the test finds a player's line by score.
const QByteArrayList kColoured{"5 40 \"^1Red^7Fox\"", "0 10 \"^^77\"", "-2 999 \"^^21Bob\""};
const QList<std::tuple<int, int, QByteArray>> kColouredShown{
    {5, 40, "RedFox"}, {0, 10, ""}, {-2, 999, "Bob"}};

// The flag means a password only when its value, without colour codes, is exactly "1": "^11"
// counts, while "01", "2" and "1 " with its blank do not. A maximum that is no number or negative
// is expected as unknown, not as 0.
const Case kCases[] = {
    {"colour codes, nested codes, a padlock",
     "\\sv_hostname\\^1Srv\\mapname\\^2ut4_^7casa\\g_needpass\\1\\sv_maxclients\\16",
     kColoured,
     {"ut4_casa", true, 16, kColouredShown}},
    {"no password",
     "\\mapname\\m\\g_needpass\\0\\sv_maxclients\\8",
     {"1 2 \"A\""},
     {"m", false, 8, {{1, 2, "A"}}}},
    {"01 is not 1", "\\mapname\\m\\g_needpass\\01\\sv_maxclients\\8", {}, {"m", false, 8, {}}},
    {"2 is not 1", "\\mapname\\m\\g_needpass\\2\\sv_maxclients\\8", {}, {"m", false, 8, {}}},
    {"a blank after the 1",
     "\\mapname\\m\\g_needpass\\1 \\sv_maxclients\\8",
     {},
     {"m", false, 8, {}}},
    {"a coloured 1", "\\mapname\\m\\g_needpass\\^11\\sv_maxclients\\8", {}, {"m", true, 8, {}}},
    {"no flag, no maximum, no map",
     "\\sv_hostname\\x",
     {"3 4 \"B\""},
     {"Not Found", std::nullopt, std::nullopt, {{3, 4, "B"}}}},
    {"a maximum that is no number",
     "\\mapname\\m\\g_needpass\\0\\sv_maxclients\\twelve",
     {},
     {"m", false, std::nullopt, {}}},
    {"a negative maximum",
     "\\mapname\\m\\g_needpass\\0\\sv_maxclients\\-4",
     {},
     {"m", false, std::nullopt, {}}},
};

// Builds the whole packet: prefix, response name, variables line, then one line per player, each
// ended by a newline. Without players it ends after the variables line.
QByteArray AnswerOf(const Case& c)
{
    QByteArray out = cli::kPrefix + "statusResponse\n" + c.variables + '\n';
    for (const QByteArray& line : c.playerLines)
        out += line + '\n';
    return out;
}

// The main window's path: ApplyStatusReply into the displays and the table.
Facts MainWindowFacts(const QByteArray& answer)
{
    // Fresh displays and a fresh table for each answer, so nothing from the previous case can fill
    // in for a value this answer lacks.
    StatusSnapshot view;
    PlayerTableModel table;
    ApplyStatusReply(answer, true, view, table);
    Facts f;
    f.map = view.mapText;
    // The padlock is shown or not; "unknown" shows as no padlock.
    f.password = view.padlockVisible;
    // The text carries its separator: " / 16" loses its first three characters and reads as 16,
    // while " / ?" leaves the maximum unset.
    if (view.maxPlayersText != " / ?")
        f.maximum = view.maxPlayersText.mid(3).toInt();
    // Players fill rows 1 up to and including barPosition, so a position of 3 gives three players
    // and 0 gives none.
    for (int row = 1; row <= view.barPosition; ++row)
        f.players.append({table.cell(row, PlayerTableModel::ScoreCol).toInt(),
                          table.cell(row, PlayerTableModel::PingCol).toInt(),
                          table.cell(row, PlayerTableModel::NameCol)});
    return f;
}

// Reads row 0 only, so the list must hold just the server under test. The map is taken as
// displayed, so a row marked as last seen would not match either.
Facts OverviewFacts(const OverviewModel& model)
{
    Facts f;
    const QModelIndex name = model.index(0, OverviewModel::Name);
    f.map = model.index(0, OverviewModel::Map).data().toString().toLatin1();
    // A missing icon reads as false, so this field is set either way and can't express "unknown".
    f.password = !model.index(0, OverviewModel::Password).data(Qt::DecorationRole).isNull();
    const QString players = model.index(0, OverviewModel::Players).data().toString();
    // "3 / 16" gives the part after the separator, 16; a trailing question mark means no maximum
    // is known.
    if (!players.endsWith(QLatin1Char('?')))
        f.maximum = players.section(QStringLiteral(" / "), 1).toInt();
    for (const auto& p : model.server(name.row()).playerList)
        f.players.append({p.score, p.ping, p.shownName});
    return f;
}

// Tells lines apart by their number of tab-separated fields: two are a name and a value, four are
// a player with score, ping and name in the last three. Splitting keeps empty fields, so a player
// whose cleaned name is empty still counts as four. Other lines are skipped.
Facts TextFacts(const QByteArray& out)
{
    Facts f;
    for (const QByteArray& line : out.split('\n')) {
        const QByteArrayList fields = line.split('\t');
        if (fields.size() == 2 && fields[0] == "map")
            f.map = fields[1];
        else if (fields.size() == 2 && fields[0] == "needpass" && fields[1] != "unknown")
            f.password = fields[1] == "1";
        else if (fields.size() == 2 && fields[0] == "maxclients" && fields[1] != "unknown")
            f.maximum = fields[1].toInt();
        else if (fields.size() == 4)
            f.players.append({fields[1].toInt(), fields[2].toInt(), fields[3]});
    }
    return f;
}

Facts JsonFacts(const QByteArray& out)
{
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    Facts f;
    f.map = o[QStringLiteral("map")].toString().toLatin1();
    // Unknown has to be an explicit null. A key left out is undefined rather than null in Qt, so
    // it would read as false here, and as 0 for the maximum below.
    if (!o[QStringLiteral("needpass")].isNull())
        f.password = o[QStringLiteral("needpass")].toBool();
    if (!o[QStringLiteral("maxclients")].isNull())
        f.maximum = o[QStringLiteral("maxclients")].toInt();
    for (const QJsonValue& p : o[QStringLiteral("players")].toArray())
        f.players.append({p[QStringLiteral("score")].toInt(), p[QStringLiteral("ping")].toInt(),
                          p[QStringLiteral("name")].toString().toLatin1()});
    return f;
}

// The metrics give the count and the maximum only.
std::pair<int, std::optional<int>> MetricFacts(const QByteArray& out)
{
    // Takes the value of the family's first sample line, which must carry a label block:
    // name{labels} 3 gives 3. Multiline matching lets the anchors hold at each line, so a comment
    // line starting with # does not match.
    const auto sample = [&](const char* family) -> std::optional<int> {
        const QRegularExpression re(
            QStringLiteral("^%1\\{[^}]*\\} (\\S+)$").arg(QLatin1String(family)),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(out));
        return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
    };
    // A missing player count becomes -1, which no list size equals, so it fails the comparison; a
    // missing maximum stays empty, as expected when the server sends none.
    return {sample("ostrel_server_players").value_or(-1), sample("ostrel_server_max_players")};
}

class OneReadingTest : public UiFixture
{
};

TEST_F(OneReadingTest, EveryFrontReadsTheSameFacts)
{
    sim::SimServer& server = startServer();
    server.rawStatusAnswer = AnswerOf(kCases[0]);
    // The only record, which makes it row 0, the row OverviewFacts reads.
    writeServers({{"Sim", "127.0.0.1", server.portText(), "m", "r"}});
    createWindows();
    m_windows.createOverviewForm();
    ui::TOverviewForm* overview = m_windows.overviewForm.get();
    overview->setPollPeriodMs(100);
    overview->showOverview();
    const QString target = QStringLiteral("127.0.0.1:") + QString::fromLatin1(server.portText());

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const QByteArray answer = AnswerOf(c);
        server.rawStatusAnswer = answer;
        // A poll sent before the change may still bring the old answer.
        const int from = overview->pollsDone();
        // With 7 polls done at the change, this waits for the ninth, as the eighth may have been
        // under way.
        ASSERT_TRUE(WaitUntil([&] { return overview->pollsDone() >= from + 2; }, 8000));

        const Facts& expected = c.facts;
        // The windows show a padlock or none: a flag not sent shows none.
        const Facts shown{expected.map, expected.password.value_or(false), expected.maximum,
                          expected.players};
        // This parses the answer's bytes directly; the overview below gets them over the network,
        // which is why only it depends on the wait above.
        EXPECT_EQ(MainWindowFacts(answer), shown);
        EXPECT_EQ(OverviewFacts(overview->model()), shown);
        for (const auto& [score, ping, name] : expected.players) {
            // The history keeps and searches the name as the table shows it.
            const auto sent =
                std::find_if(c.playerLines.begin(), c.playerLines.end(), [&](const QByteArray& l) {
                    // The blank after the number keeps score 1 from matching a line that starts
                    // with 12.
                    return l.startsWith(QByteArray::number(score) + ' ');
                });
            // Ends the test before the iterator is dereferenced when no line has this score.
            ASSERT_NE(sent, c.playerLines.end());
            // Cuts out what stands between the quotes: 5 40 "^1Red^7Fox" gives ^1Red^7Fox. The
            // line must end with its closing quote.
            const QByteArray sentName = sent->mid(sent->indexOf('"') + 1).chopped(1);
            EXPECT_EQ(history::CleanName(sentName), QString::fromLatin1(name));
        }

        const cli::CliRun text = cli::RunCli({QStringLiteral("status"), target});
        ASSERT_TRUE(text.finished);
        // Compared with the full facts, not the windows' variant: the command line has to report a
        // flag that was not sent as unknown.
        EXPECT_EQ(TextFacts(text.out), expected) << text.out.constData();
        const cli::CliRun json =
            cli::RunCli({QStringLiteral("--json"), QStringLiteral("status"), target});
        ASSERT_TRUE(json.finished);
        EXPECT_EQ(JsonFacts(json.out), expected) << json.out.constData();
        const cli::CliRun metrics =
            cli::RunCli({QStringLiteral("--format=prometheus"), QStringLiteral("status"), target});
        ASSERT_TRUE(metrics.finished);
        // The cast gives both pairs the same type, since size() returns a qsizetype and
        // MetricFacts holds an int.
        EXPECT_EQ(MetricFacts(metrics.out),
                  std::make_pair(static_cast<int>(expected.players.size()), expected.maximum))
            << metrics.out.constData();
    }
}

} // namespace
