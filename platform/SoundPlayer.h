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

// Whether the sound started last is still being read from the resources. The
// reading runs on a thread of the sound system, which must not be cut off by
// the end of the program; tests wait for it.
bool SoundIsLoading();

} // namespace ot
