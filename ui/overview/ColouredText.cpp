// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColouredText.h"

#include "console/ReadableColor.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace ot::ui {

namespace {

// The game's ten colours, ^0 to ^9.
const QColor kColours[10] = {QColor(0, 0, 0),      QColor(255, 0, 0),     QColor(0, 255, 0),
                             QColor(255, 255, 0),  QColor(0, 0, 255),     QColor(0, 255, 255),
                             QColor(255, 0, 255),  QColor(255, 255, 255), QColor(255, 128, 0),
                             QColor(128, 128, 128)};

} // namespace

// Plain characters gather in `run`, and flush writes them out when a colour code or the end is
// met, so each span is closed before the next one opens. "a^1b" gives "a" without a span, then "b"
// in a span of red as ReadableOn adapts it.
QString ColouredHtml(const QByteArray& sent, const QColor& background)
{
    QString html;
    QString run;
    // -1 stands for no code met yet: text before the first code gets no span and keeps the
    // document's own colour.
    int colour = -1;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        const QString escaped = run.toHtmlEscaped();
        // Both values go in through one arg call, which replaces them in a single pass; chained
        // calls would also replace a "%2" that came in with the text.
        if (colour < 0)
            html += escaped;
        else
            html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(ReadableOn(kColours[colour], background).name(), escaped);
        run.clear();
    };
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const char c = sent[i];
        // A '^' at the end or before anything but a digit falls through and stays in the text. In
        // "^^1" the first is shown and the second starts the code.
        if (c == '^' && i + 1 < sent.size() && sent[i + 1] >= '0' && sent[i + 1] <= '9') {
            flush();
            colour = sent[i + 1] - '0';
            ++i;
            continue;
        }
        run += QChar::fromLatin1(c);
    }
    flush();
    return html;
}

void ColouredTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const QVariant sent = index.data(kColouredTextRole);
    if (!sent.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // The style draws the cell without its text (background, selection, check box), and the
    // document is drawn over it afterwards. With the text left in, it would appear twice.
    item.text.clear();
    QStyle* style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    const bool selected = item.state & QStyle::State_Selected;
    QColor background = selected ? item.palette.highlight().color() : item.palette.base().color();
    // The colours must be made readable on what was really painted: the highlight when selected,
    // else the cell's own brush (a watch mark, for instance), else the palette's base.
    if (!selected && item.backgroundBrush.style() != Qt::NoBrush)
        background = item.backgroundBrush.color();
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(item.font);
    doc.setHtml(ColouredHtml(sent.toByteArray(), background));
    painter->save();
    // The text is centred by height: in an area 20 high, a document 14 high starts 3 lower. The
    // clip is set after the move, so it starts at 0,0 and cuts off a long text at the cell's edge.
    painter->translate(area.left(), area.top() + (area.height() - doc.size().height()) / 2);
    painter->setClipRect(QRect(0, 0, area.width(), area.height()));
    doc.drawContents(painter);
    painter->restore();
}

} // namespace ot::ui
