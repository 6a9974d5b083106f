// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelChecks.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QByteArray>
#include <QComboBox>
#include <QPointer>
#include <QString>

#include <gtest/gtest.h>

namespace ot::test {

namespace {

constexpr char kChecked[] = "ot_model_checked";

QtMessageHandler g_previous = nullptr;

// The tester says what broke as a warning of its own category: that becomes
// a failure of the test.
void FailOnModelWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (context.category && QByteArray(context.category) == "qt.modeltest" &&
        (type == QtWarningMsg || type == QtCriticalMsg)) {
        ADD_FAILURE() << "item model rule broken: " << text.toStdString();
        return;
    }
    if (g_previous)
        g_previous(type, context, text);
}

} // namespace

void CheckModel(QAbstractItemModel* model)
{
    if (!model || model->property(kChecked).toBool())
        return;
    static const bool installed = [] {
        g_previous = qInstallMessageHandler(FailOnModelWarning);
        return true;
    }();
    (void)installed;
    model->setProperty(kChecked, true);
    QPointer<QAbstractItemModelTester> tester = new QAbstractItemModelTester(
        model, QAbstractItemModelTester::FailureReportingMode::Warning, model);
    // The item views' own models (QTreeWidget's, QTableWidget's) are emptied
    // while their view is destroyed: the checks end with the view.
    for (QObject* up = model->parent(); up; up = up->parent())
        if (up->isWidgetType()) {
            QObject::connect(up, &QObject::destroyed, [tester] { delete tester.data(); });
            break;
        }
}

void CheckModels(QObject* root)
{
    if (!root)
        return;
    QList<QAbstractItemModel*> models = root->findChildren<QAbstractItemModel*>();
    if (auto* model = qobject_cast<QAbstractItemModel*>(root))
        models.prepend(model);
    // Models kept as plain members have no parent: they are found through
    // the views and boxes that show them.
    for (const QAbstractItemView* view : root->findChildren<QAbstractItemView*>())
        models.append(view->model());
    for (const QComboBox* box : root->findChildren<QComboBox*>())
        models.append(box->model());
    for (qsizetype i = 0; i < models.size(); ++i) {
        if (const auto* proxy = qobject_cast<QAbstractProxyModel*>(models[i]))
            models.append(proxy->sourceModel());
        CheckModel(models[i]);
    }
}

} // namespace ot::test
