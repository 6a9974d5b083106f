// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's windows against a simulated server into PNG files,
// for the help guide and for checking the look without a desktop:
//   ot-screenshots OUTPUT_FOLDER
#include "DemoSession.h"
#include "storage/ProgramFolder.h"
#include "ui/common/AppContext.h"
#include "ui/connect/TConnectForm.h"
#include "ui/main/TMainForm.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void Run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Save(QWidget* window, const QString& path)
{
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ot-screenshots OUTPUT_FOLDER\n");
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    app.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    ot::sim::DemoSession demo;
    QString error;
    if (!demo.start(ot::DataFolder(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ot::SetProgramFolder(demo.programFolder());
    ot::ui::App().settings.statusOnConnect = true;

    auto connect = std::make_unique<ot::ui::TConnectForm>();
    ot::ui::App().connectForm = connect.get();
    if (!connect->createdOk())
        return 1;
    auto main = std::make_unique<ot::ui::TMainForm>(connect->servers());
    ot::ui::App().mainForm = main.get();
    connect->show();
    Run(300);
    bool ok = Save(connect.get(), out + QStringLiteral("/connect-window.png"));
    connect->findChild<QPushButton*>(QStringLiteral("Rcon_Conn_Btn"))->click();
    Run(2500);
    ok = Save(main.get(), out + QStringLiteral("/main-window.png")) && ok;
    main.reset();
    connect.reset();
    return ok ? 0 : 1;
}
