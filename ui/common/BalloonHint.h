// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PictureLabel.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ot::ui {

// A balloon tip: the header "Info", a close button and the hint text, gone
// after a few seconds.
class BalloonTip final : public QWidget
{
    Q_OBJECT
public:
    explicit BalloonTip(QWidget* parent = nullptr);
    void showText(const QPoint& globalPos, const QString& text, int displayMs);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_text;
    QTimer m_hideTimer;
};

// Shows every widget's tool tip as a balloon tip. Install once on the
// application.
class BalloonHints final : public QObject
{
    Q_OBJECT
public:
    static BalloonHints* install(int displayMs);
    static BalloonHints* instance();
    void setDisplayTime(int ms) { m_displayMs = ms; }
    int displayTime() const { return m_displayMs; }
    // The tip on screen, if any (tests look at it).
    BalloonTip* currentTip() const { return m_tip; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit BalloonHints(QObject* parent);
    int m_displayMs;
    QPointer<BalloonTip> m_tip;
};

// The small info icon placed beside a field; its tool tip is the hint, and
// screen readers give it as the description of the icon and of the field.
class HintIcon final : public PictureLabel
{
    Q_OBJECT
public:
    HintIcon(const QString& hint, QWidget* parent = nullptr);
    // The field the hint is about; its description follows the hint.
    void describe(QWidget* field);

protected:
    bool event(QEvent* event) override;

private:
    QPointer<QWidget> m_field;
};

} // namespace ot::ui
