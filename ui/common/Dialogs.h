// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QWidget;

namespace ot::ui {

// Every message box, prompt and standard dialog of the program goes through
// this seam, so tests can answer them. The real one is QtDialogs.
class Dialogs
{
public:
    enum class Icon
    {
        None,
        Information,
        Warning,
        Error,
        Question
    };

    virtual ~Dialogs() = default;

    // A box with a text and an OK button; `caption` empty means the
    // application title.
    virtual void message(QWidget* parent, const QString& text, Icon icon = Icon::None,
                         const QString& caption = {}) = 0;
    // Yes and No; true for Yes.
    virtual bool question(QWidget* parent, const QString& caption, const QString& text,
                          Icon icon = Icon::Question) = 0;
    // A one-line prompt; nullopt when cancelled.
    virtual std::optional<QString> input(QWidget* parent, const QString& caption,
                                         const QString& prompt, const QString& value = {},
                                         bool password = false) = 0;
    // File and colour dialogs; empty / nullopt when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual std::optional<QColor> color(QWidget* parent, const QColor& initial) = 0;
    // A folder to open; empty when cancelled.
    virtual QString folderName(QWidget* parent, const QString& caption, const QString& dir) = 0;

    // The generic error report: stop icon, the error's text, the application
    // title and OK.
    void error(QWidget* parent, const QString& text) { message(parent, text, Icon::Error); }

    static Dialogs& instance();
    // Replaces the dialogs for the rest of the run (null restores the real ones).
    static void setInstance(Dialogs* dialogs);
};

// Answers every dialog with its default (OK, No, cancel) and appends what was
// shown to a file, one line each: caption, a tab, the text with line feeds as
// "\n". For tests that run the whole program as a process.
class RecordingDialogs final : public Dialogs
{
public:
    explicit RecordingDialogs(QString logPath) : m_logPath(std::move(logPath)) {}
    void message(QWidget* parent, const QString& text, Icon icon, const QString& caption) override;
    bool question(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
    std::optional<QString> input(QWidget* parent, const QString& caption, const QString& prompt,
                                 const QString& value, bool password) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    std::optional<QColor> color(QWidget* parent, const QColor& initial) override;
    QString folderName(QWidget* parent, const QString& caption, const QString& dir) override;

private:
    void record(const QString& caption, const QString& text);
    QString m_logPath;
};

class QtDialogs final : public Dialogs
{
public:
    void message(QWidget* parent, const QString& text, Icon icon, const QString& caption) override;
    bool question(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
    std::optional<QString> input(QWidget* parent, const QString& caption, const QString& prompt,
                                 const QString& value, bool password) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    std::optional<QColor> color(QWidget* parent, const QColor& initial) override;
    QString folderName(QWidget* parent, const QString& caption, const QString& dir) override;
};

} // namespace ot::ui
