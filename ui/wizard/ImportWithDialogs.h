// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/PortableImport.h"

class QWidget;

namespace ot::ui {

// Imports the portable program folder `source` into this program's folder:
// asks before a file already there is replaced, then shows what was copied
// and which servers need their passwords entered again.
PortableImportResult ImportWithDialogs(QWidget* parent, const QString& source);

} // namespace ot::ui
