// SPDX-License-Identifier: GPL-3.0-or-later
#include "BalloonHint.h"

#include "Look.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace ot::ui {

namespace {
// Shows tool tips as balloon windows. An event filter on the application object sees a ToolTip
// event before its widget does, closes the balloon still on screen and opens a new one with the
// widget's text. A balloon closes by its button or its timer and then deletes itself, so the
// filter holds it by a guarded pointer. HintIcon draws a small icon whose tool tip takes this path
// and is also copied to the accessible descriptions.
BalloonHints* g_hints = nullptr;
}

BalloonTip::BalloonTip(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("BalloonTip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(WindowFont());
    auto* layout = new QVBoxLayout(this);
    // The top margin is the largest because the body is drawn 8.5 pixels down, below the pointer.
    layout->setContentsMargins(10, 16, 10, 8);
    auto* top = new QHBoxLayout;
    auto* header = new QLabel(QStringLiteral("Info"), this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("BalloonClose"));
    close->setText(QStringLiteral("\u00d7"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    top->addWidget(header);
    top->addStretch(1);
    top->addWidget(close);
    layout->addLayout(top);
    m_text->setWordWrap(true);
    m_text->setMaximumWidth(280);
    layout->addWidget(m_text);
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::close);
}

void BalloonTip::showText(const QPoint& globalPos, const QString& text, int displayMs)
{
    m_text->setText(text);
    adjustSize();
    // The pointer's tip is drawn at x = 20, so it lands 2 pixels to the right of globalPos.
    move(globalPos - QPoint(18, 0));
    show();
    m_hideTimer.start(displayMs);
}

QString BalloonTip::text() const
{
    return m_text->text();
}

void BalloonTip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on pixel centres, which keeps it sharp under
    // antialiasing.
    const QRectF body = QRectF(rect()).adjusted(0.5, 8.5, -0.5, -0.5);
    path.addRoundedRect(body, 6, 6);
    QPainterPath pointer;
    pointer.moveTo(14, 9);
    pointer.lineTo(20, 1);
    pointer.lineTo(26, 9);
    pointer.closeSubpath();
    // The pointer's base at y = 9 lies just inside the body, so the union has one outline with no
    // line between the two.
    path = path.united(pointer);
    p.setPen(QColor(118, 118, 118));
    p.setBrush(QColor(255, 255, 225));
    p.drawPath(path);
}

BalloonHints::BalloonHints(QObject* parent) : QObject(parent), m_displayMs(kHintDisplayMs) {}

BalloonHints* BalloonHints::install(int displayMs)
{
    if (!g_hints) {
        g_hints = new BalloonHints(qApp);
        qApp->installEventFilter(g_hints);
    }
    g_hints->setDisplayTime(displayMs);
    return g_hints;
}

BalloonHints* BalloonHints::instance()
{
    return g_hints;
}

bool BalloonHints::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Let through, the event is ignored by a plain widget without a tip, and Qt offers it to the
    // parent, which passes this filter in turn.
    if (!widget || widget->toolTip().isEmpty())
        return false;
    auto* help = static_cast<QHelpEvent*>(event);
    if (m_tip)
        m_tip->close();
    m_tip = new BalloonTip;
    m_tip->showText(help->globalPos() + QPoint(0, 12), widget->toolTip(), m_displayMs);
    // Ends the event here, so Qt's own tool tip does not appear as well.
    return true;
}

HintIcon::HintIcon(const QString& hint, QWidget* parent) : PictureLabel(parent)
{
    setAccessibleName(QStringLiteral("Info"));
    setToolTip(hint);
    setFixedSize(16, 16);
    setPicture([](qreal ratio) {
        return DrawnPixmap(QSize(16, 16), ratio, [](QPainter& p) {
            p.setBrush(QColor(33, 97, 186));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
            p.setPen(Qt::white);
            QFont f(QStringLiteral("DejaVu Serif"));
            f.setPixelSize(12);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("i"));
        });
    });
    setCursor(Qt::WhatsThisCursor);
}

void HintIcon::describe(QWidget* field)
{
    m_field = field;
    field->setAccessibleDescription(toolTip());
}

bool HintIcon::event(QEvent* event)
{
    // setToolTip() sends this event, so both descriptions follow a later change of the hint.
    if (event->type() == QEvent::ToolTipChange) {
        setAccessibleDescription(toolTip());
        if (m_field)
            m_field->setAccessibleDescription(toolTip());
    }
    return PictureLabel::event(event);
}

} // namespace ot::ui
