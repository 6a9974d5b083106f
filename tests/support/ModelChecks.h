// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractItemModel;
class QObject;

namespace ot::test {

// Puts Qt's QAbstractItemModelTester on `model`: from then on every change
// the model announces is checked against the item-model rules (rows counted
// before they are inserted, indexes in range, data of the right types...),
// and a broken rule fails the running test. Once per model; the tester lives
// as long as the model.
void CheckModel(QAbstractItemModel* model);
// The same for `root` when it is a model and for every model below it (the
// windows' own models and those inside their views, boxes and tables).
void CheckModels(QObject* root);

} // namespace ot::test
