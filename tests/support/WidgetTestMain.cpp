// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ModelChecks.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Every window that shows gets Qt's model tester on each of its item models,
// so every window test also checks its models through the window's own
// updates.
class CheckShownModels final : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
                ot::test::CheckModels(widget);
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Real windows, offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    CheckShownModels checks;
    app.installEventFilter(&checks);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
