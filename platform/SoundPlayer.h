// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ot {

// Plays a sound carried in the program's resources (":/sounds/<name>.wav",
// the name matched without regard to case), asynchronously: the call returns
// at once and a sound still playing is cut off. A missing or unplayable sound,
// or a machine without audio output, is skipped silently. Returns whether a
// sound was found and started.
bool PlayWaveResource(const QString& name);

} // namespace ot
