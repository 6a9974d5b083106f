// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for the downloaded installer: writes its arguments, one a line,
// to the file named by OT_TEST_INSTALLER_LOG, then ends.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* log = std::getenv("OT_TEST_INSTALLER_LOG");
    if (!log)
        return 1;
    // Written beside and renamed, so a reader never sees half a file.
    const std::string part = std::string(log) + ".part";
    std::FILE* file = std::fopen(part.c_str(), "w");
    if (!file)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return std::rename(part.c_str(), log) == 0 ? 0 : 1;
}
