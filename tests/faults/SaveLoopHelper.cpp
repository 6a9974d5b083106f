// SPDX-License-Identifier: GPL-3.0-or-later
// Saves one of two versions of a file, alternately, until killed (or until a
// bounded number of saves): the kill-during-save tests kill it at random
// moments and look at what is left.
//   ot_save_loop_helper servers <path>   WriteTableFile, as the list window saves
//   ot_save_loop_helper settings <path>  SaveProgramSettings, as the settings window saves
#include "FaultVersions.h"

#include "storage/ProgramSettings.h"
#include "storage/TableFile.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const bool servers = std::strcmp(argv[1], "servers") == 0;
    const QString path = QString::fromLocal8Bit(argv[2]);
    for (int i = 0; i < 200000; ++i) {
        const bool ok = servers ? ot::WriteTableFile(path, ot::faults::ServerRows(i % 2)).ok()
                                : ot::SaveProgramSettings(ot::faults::Settings(i % 2), path).ok();
        if (!ok)
            return 1;
        if (i == 0) {
            // The parent starts its clock once saving is under way.
            std::puts("saving");
            std::fflush(stdout);
        }
    }
    return 0;
}
