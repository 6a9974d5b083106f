// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the game client: writes its working folder and its
// arguments, one per line in brackets, to joined.txt in that folder.
#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    const std::filesystem::path folder = std::filesystem::current_path();
    {
        std::ofstream out(folder / "joined.tmp", std::ios::binary | std::ios::trunc);
        out << folder.string() << '\n';
        for (int i = 1; i < argc; ++i)
            out << '[' << argv[i] << "]\n";
    }
    // Whole or not at all, for the test that waits for it.
    std::filesystem::rename(folder / "joined.tmp", folder / "joined.txt");
    return 0;
}
