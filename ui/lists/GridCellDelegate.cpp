// SPDX-License-Identifier: GPL-3.0-or-later
#include "GridCellDelegate.h"

#include "TableGridModel.h"
#include "ui/common/PasswordEdit.h"
#include "ui/common/SingleLineValidator.h"

#include <QLineEdit>

namespace ot::ui {

QWidget* GridCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const
{
    // The view has to use the TableGridModel directly; with a proxy model between them the cast
    // gives null and a password column would get a plain editor.
    const auto* model = qobject_cast<const TableGridModel*>(index.model());
    QLineEdit* editor = model && model->isPasswordColumn(index.column()) ? new PasswordEdit(parent)
                                                                         : new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("CellEditor"));
    editor->setFrame(false);
    auto* validator = new SingleLineValidator(editor);
    // createEditor() is const but emitting the signal is not, hence the cast. The validator is a
    // child of the editor and goes with it.
    auto* self = const_cast<GridCellDelegate*>(this);
    validator->setOnRefused([self] { emit self->lineBreakRefused(); });
    editor->setValidator(validator);
    return editor;
}

void GridCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base class fills in the text, so it has to run before the mask replaces it.
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* model = qobject_cast<const TableGridModel*>(index.model());
    if (model && model->isPasswordColumn(index.column()))
        option->text = TableGridModel::Masked(index.data(Qt::EditRole).toString().toLatin1());
}

} // namespace ot::ui
