// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialogs.h"

#include "Latin1Validator.h"
#include "Look.h"
#include "PasswordEdit.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace ot::ui {

namespace {

// Puts message boxes, prompts and pickers behind one interface with two implementations.
// Dialogs::instance() gives the object set with setInstance(), or else a shared QtDialogs that
// shows Qt's own modal dialogs. RecordingDialogs opens no window: it logs the call and answers
// like a user who declined or cancelled. Either way a caller sees a cancelled call as false, an
// empty string or an empty optional.
Dialogs* g_override = nullptr;

QMessageBox::Icon ToQt(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    // None and any value outside the enum end at NoIcon. Without a default case, compilers can
    // warn when a new icon is not handled.
    case Dialogs::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

Dialogs& Dialogs::instance()
{
    // Made on the first call, even while an override is set, and kept until the program ends.
    static QtDialogs real;
    return g_override ? *g_override : real;
}

void Dialogs::setInstance(Dialogs* dialogs)
{
    // The object is not owned: it must stay alive while it is set. Null brings the real dialogs
    // back.
    g_override = dialogs;
}

void QtDialogs::message(QWidget* parent, const QString& text, Icon icon, const QString& caption)
{
    QMessageBox box(ToQt(icon), caption.isEmpty() ? kAppTitle : caption, text, QMessageBox::Ok,
                    parent);
    // Texts may carry what a server or a web service sent: never markup.
    box.setTextFormat(Qt::PlainText);
    // Returns only when the box is closed; until then a nested event loop keeps handling the
    // program's other events.
    box.exec();
}

bool QtDialogs::question(QWidget* parent, const QString& caption, const QString& text, Icon icon)
{
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    // Anything but Yes counts as no, including closing the box with Escape.
    return box.exec() == QMessageBox::Yes;
}

namespace {

// A prompt for a password: its field gives assistive technology nothing of
// what is typed, which the input dialog's own field would.
std::optional<QString> PasswordInput(QWidget* parent, const QString& caption, const QString& prompt,
                                     const QString& value)
{
    // The dialog is on the stack and owns the widgets made below, so they go with it when the
    // function returns; the text is copied out before that.
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setMinimumWidth(300); // as wide as the other prompts
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto* edit = new PasswordEdit(&dialog);
    // The same limit on characters as in the plain prompt. The field is the validator's parent and
    // deletes it.
    edit->setValidator(new Latin1Validator(edit));
    edit->setText(value);
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The button box only emits signals; these two connections close the dialog and set the result
    // that exec() returns.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    edit->setFocus();
    // Cancel gives nullopt, while OK on an empty field gives an empty string, so callers can tell
    // the two apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

} // namespace

std::optional<QString> QtDialogs::input(QWidget* parent, const QString& caption,
                                        const QString& prompt, const QString& value, bool password)
{
    if (password)
        return PasswordInput(parent, caption, prompt, value);
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // QInputDialog has no setter for the label's format or the field's validator, so both are
    // reached as its child widgets, once the texts have been set.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // What is typed goes out as 8-bit text: other characters are refused.
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        edit->setValidator(new Latin1Validator(edit));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtDialogs::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter)
{
    // An empty string means that the user cancelled, here and in the two pickers below.
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter)
{
    // Only a name is chosen and no file is written; by default the dialog asks before accepting
    // one that exists.
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString QtDialogs::folderName(QWidget* parent, const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

std::optional<QColor> QtDialogs::color(QWidget* parent, const QColor& initial)
{
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // QColorDialog reports a cancel as an invalid colour, which becomes nullopt here.
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
}

void RecordingDialogs::record(const QString& caption, const QString& text)
{
    QFile log(m_logPath);
    // Append creates a missing file and keeps earlier lines. If the file can't be opened the entry
    // is dropped, and the dialog call still gives its answer.
    if (!log.open(QIODevice::Append))
        return;
    QString line = caption + QLatin1Char('\t') + text;
    // Keeps each call on one line: caption "Info" with a text of two lines, a and b, is written as
    // Info, a tab, then a\nb with a literal backslash and n.
    line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    log.write(line.toUtf8() + '\n');
}

void RecordingDialogs::message(QWidget*, const QString& text, Icon, const QString& caption)
{
    record(caption.isEmpty() ? kAppTitle : caption, text);
}

bool RecordingDialogs::question(QWidget*, const QString& caption, const QString& text, Icon)
{
    record(caption, text);
    return false;
}

std::optional<QString> RecordingDialogs::input(QWidget*, const QString& caption,
                                               const QString& prompt, const QString&, bool)
{
    // Only the caption and the prompt are logged; the preset value, which can be a password, is
    // left out.
    record(caption, prompt);
    return std::nullopt;
}

QString RecordingDialogs::openFileName(QWidget*, const QString& caption, const QString&,
                                       const QString&)
{
    record(caption, QString());
    return {};
}

QString RecordingDialogs::saveFileName(QWidget*, const QString& caption, const QString&,
                                       const QString&)
{
    record(caption, QString());
    return {};
}

QString RecordingDialogs::folderName(QWidget*, const QString& caption, const QString&)
{
    record(caption, QString());
    return {};
}

std::optional<QColor> RecordingDialogs::color(QWidget*, const QColor&)
{
    // A colour request carries no caption, so a fixed word marks its line.
    record(QStringLiteral("color"), QString());
    return std::nullopt;
}

} // namespace ot::ui
