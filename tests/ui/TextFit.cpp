// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextFit.h"

#include "ui/common/ElidedLabel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>

namespace ot::test {

namespace {

// Finds texts that are cut off in a window by comparing the pixels each text needs with the pixels
// its widget has. The two public functions walk the window's child widgets and pass each one to
// the check for its kind. That check works out the needed size and hands it to one shared
// collector, which keeps a line only when the need is larger than the room. The widgets must
// already have their final size and font, since both are read as they stand. An empty result means
// nothing measured was too large.
class Collector
{
public:
    explicit Collector(QWidget* window) : m_window(window) {}

    void check(const QWidget* w, const QString& text, int needed, int room, const char* what)
    {
        // An exact fit passes: needing 80 with 80 given is no finding, needing 81 is.
        if (needed <= room)
            return;
        m_found.append(QStringLiteral("%1: %2 (%3) %4 \"%5\" needs %6, has %7")
                           .arg(m_window->windowTitle(), w->objectName(),
                                QLatin1String(w->metaObject()->className()), QLatin1String(what),
                                text)
                           .arg(needed)
                           .arg(room));
    }

    QStringList found() const { return m_found; }

private:
    QWidget* m_window;
    QStringList m_found;
};

// The text a widget shows: "&&" is one "&", a single "&" marks a shortcut.
QString Shown(QString text)
{
    // The doubled ampersands are parked as a control character first, or the next step would
    // remove them too: "Save && &Exit" ends as "Save & Exit".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

void CheckLabel(Collector& out, const QLabel* label)
{
    // An elided label is meant to shorten its text, so a lack of room there is no finding.
    if (label->text().isEmpty() || qobject_cast<const ui::ElidedLabel*>(label))
        return;
    // A wrapped label adapts to its width, so only the height its lines take at the present width
    // can be too much.
    if (label->wordWrap()) {
        out.check(label, label->text(), label->heightForWidth(label->width()), label->height(),
                  "height");
        return;
    }
    const QSize hint = label->sizeHint();
    out.check(label, label->text(), hint.width(), label->width(), "width");
    out.check(label, label->text(), hint.height(), label->height(), "height");
}

void CheckButton(Collector& out, const QAbstractButton* button)
{
    if (button->text().isEmpty())
        return;
    // The size hint of these two already counts the indicator and its gap beside the text.
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        out.check(button, button->text(), button->sizeHint().width(), button->width(), "width");
        return;
    }
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    // A text of 50 pixels with a frame of 2 needs 50 + 4 + 4 = 58; an icon 16 wide raises that to
    // 78.
    int needed = button->fontMetrics().horizontalAdvance(Shown(button->text())) + 2 * frame + 4;
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    out.check(button, button->text(), needed, button->width(), "width");
}

void CheckGroupBox(Collector& out, const QGroupBox* box)
{
    if (box->title().isEmpty())
        return;
    int needed = box->fontMetrics().horizontalAdvance(Shown(box->title())) + 16;
    if (box->isCheckable())
        needed += box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) + 4;
    out.check(box, box->title(), needed, box->width(), "title width");
}

void CheckHeader(Collector& out, const QHeaderView* header)
{
    const QAbstractItemModel* model = header->model();
    if (!model || header->orientation() != Qt::Horizontal)
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QString text = model->headerData(i, Qt::Horizontal).toString();
        if (text.isEmpty())
            continue;
        // The model may give a column its own font, such as a bold one, and the text must be
        // measured in that.
        QFont font = header->font();
        if (const QVariant f = model->headerData(i, Qt::Horizontal, Qt::FontRole); f.isValid())
            font = f.value<QFont>();
        const int needed = QFontMetrics(font).horizontalAdvance(text) + 2 * margin;
        out.check(header, text, needed, header->sectionSize(i), "header width");
    }
}

void CheckField(Collector& out, const QLineEdit* field)
{
    // Typed text scrolls; only what the program puts in a closed field must fit.
    if (field->text().isEmpty() || field->echoMode() != QLineEdit::Normal ||
        (field->isEnabled() && !field->isReadOnly()))
        return;
    // A frameless field loses no width to a border, so nothing is added for one.
    const int frame = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                      nullptr, field)
                                        : 0;
    const QMargins m = field->textMargins();
    const int needed = field->fontMetrics().horizontalAdvance(field->text()) + 2 * frame + 4 +
                       m.left() + m.right();
    out.check(field, field->text(), needed, field->width(), "width");
}

void CheckTextBox(Collector& out, const QTextEdit* box)
{
    // Without a scroll bar, text below the box can never be seen.
    if (box->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || box->document()->isEmpty())
        return;
    // Only the first 40 characters go into the report; the height is still that of the whole
    // document.
    out.check(box, box->toPlainText().left(40), static_cast<int>(box->document()->size().height()),
              box->viewport()->height(), "height");
}

} // namespace

QStringList ClippedTexts(QWidget* window)
{
    Collector out(window);
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        // Visibility is asked relative to the window, so the check also works before the window
        // itself is shown, while widgets on hidden pages are left out.
        if (!w->isVisibleTo(window) || w->width() <= 0)
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            CheckLabel(out, label);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            CheckButton(out, button);
        else if (const auto* box = qobject_cast<const QGroupBox*>(w))
            CheckGroupBox(out, box);
        else if (const auto* header = qobject_cast<const QHeaderView*>(w))
            CheckHeader(out, header);
        else if (const auto* field = qobject_cast<const QLineEdit*>(w))
            CheckField(out, field);
        else if (const auto* text = qobject_cast<const QTextEdit*>(w))
            CheckTextBox(out, text);
    }
    return out.found();
}

QStringList ClippedTextsOnEveryPage(QWidget* window)
{
    // This first pass covers the pages now showing, which is why the loop below skips them.
    QStringList found = ClippedTexts(window);
    for (QStackedWidget* pages : window->findChildren<QStackedWidget*>()) {
        if (!pages->isVisibleTo(window))
            continue;
        const int shown = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            if (i == shown)
                continue;
            pages->setCurrentIndex(i);
            found += ClippedTexts(window);
        }
        // Restored before the next control has its turn, so pages are varied in one control at a
        // time: controls of 3 and 2 pages take 1 + 2 + 1 = 4 passes, not 6.
        pages->setCurrentIndex(shown);
    }
    // Each pass measures the whole window, so a clipped text outside the changing pages is found
    // again every time.
    found.removeDuplicates();
    return found;
}

} // namespace ot::test
