// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace ot {

// Hands documents and programs to the desktop. Tests put their own in place
// to see what would have been opened.
class DesktopOpen
{
public:
    virtual ~DesktopOpen() = default;

    // Opens the file in the desktop's viewer for its kind. False when the
    // desktop refused it.
    virtual bool openDocument(const QString& path) = 0;

    // Opens the file as openDocument does and tells `done` whether it was
    // shown: where the desktop answers only later (a viewer looked for and
    // started by a helper program), once it has. `done` runs on the calling
    // thread, from the event loop or before this returns.
    virtual void openDocumentThen(const QString& path, std::function<void(bool shown)> done)
    {
        done(openDocument(path));
    }

    // Starts the program directly (no command shell) with the arguments as
    // they are, in `workingFolder`, and does not wait for it.
    virtual bool startProgram(const QString& program, const QStringList& arguments,
                              const QString& workingFolder) = 0;

    static DesktopOpen& instance();
    // Replaces the desktop for the rest of the run (null restores the real one).
    static void setInstance(DesktopOpen* desktop);
};

} // namespace ot
