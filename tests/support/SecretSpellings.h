// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Spellings of commands that set, or seem to set, a password variable: the
// table that the secret filter is tested with, and that the real-server test
// sends to the engine to check what the engine makes of each row.
namespace ot::test {

// What the engine server does with the row when it arrives by rcon.
enum class EngineReads
{
    NotAsked,        // not sent: it names no g_password or would change rconpassword
    Sets,            // g_password holds `value` afterwards
    SetsThroughVstr, // g_password holds `value` after a following "vstr y"
    UnknownCommand,  // answered "unknown command": kept out as an over-approximation
    LeavesAlone,     // g_password is as it was
};

struct SecretSpelling
{
    const char* command;
    bool secret; // what the filter must say
    EngineReads engine;
    const char* value = ""; // g_password after a Sets or SetsThroughVstr row
};

// The values set here differ from row to row, so a read back shows whether
// this row changed the password.
inline constexpr SecretSpelling kSecretSpellings[] = {
    // Plain forms.
    {"g_password letmein", true, EngineReads::Sets, "letmein"},
    {"rconpassword newpass", true, EngineReads::NotAsked},
    {"RCONPASSWORD newpass", true, EngineReads::NotAsked},
    {"sv_privatePassword abc", true, EngineReads::NotAsked},
    {"SV_PRIVATEPASSWORD abc", true, EngineReads::NotAsked},
    {"mod_adminPassword x", true, EngineReads::NotAsked}, // any variable ending in password
    {"set rconpassword x", true, EngineReads::NotAsked},
    {"seta g_password v1", true, EngineReads::Sets, "v1"},
    {"SETA G_Password v2", true, EngineReads::Sets, "v2"},
    {"sets sv_privatepassword x", true, EngineReads::NotAsked},
    {"setu g_password v3", true, EngineReads::Sets, "v3"},
    {"set \"g_password\" \"two words\"", true, EngineReads::Sets, "two words"},
    {"set g_password rest of line", true, EngineReads::Sets, "rest of line"},
    {"g_password \"\"", true, EngineReads::Sets, ""}, // clearing it still names a value
    {"  g_password v4", true, EngineReads::NotAsked}, // leading blanks
    // Read as the engine's tokenizer reads them.
    {"g_password\"leak1\"", true, EngineReads::Sets, "leak1"},           // a quote ends a word
    {"g_password/**/leak2", true, EngineReads::Sets, "leak2"},           // a comment separates
    {"toggle g_password leak3 other", true, EngineReads::Sets, "leak3"}, // toggle assigns
    {"set\"g_password\"leak4", true, EngineReads::Sets, "leak4"},
    {"rconpassword\vleak7", true, EngineReads::NotAsked},      // every control byte separates
    {"g_password\vleak7g", true, EngineReads::Sets, "leak7g"}, // the same, judged by the engine
    {"g_password\x01leak8", true, EngineReads::Sets, "leak8"},
    {"g_password\rleakCR9", true, EngineReads::Sets, "leakCR9"}, // a lone CR is a blank too
    {"/*/ g_password w8", true, EngineReads::Sets, "w8"},        // "/*/" opens and closes
    {"g_password /*/ w9", true, EngineReads::Sets, "w9"},
    {"g_refpass leak5", true, EngineReads::NotAsked}, // Urban Terror's referee password
    {"G_REFPASS leak5", true, EngineReads::NotAsked},
    {"set y \"g_password v5a; g_password v5b\"", true, EngineReads::SetsThroughVstr, "v5b"},
    {"set y g_password v6", true, EngineReads::SetsThroughVstr, "v6"},
    {"set y \"g_password v7\"", true, EngineReads::SetsThroughVstr, "v7"},
    // Over-approximations: the engine runs none of these, but the password
    // typed is in them.
    {"rcon rconpassword leak6", true, EngineReads::NotAsked},
    {"rcon g_password leak6g", true, EngineReads::UnknownCommand},
    {"/rconpassword x", true, EngineReads::NotAsked},
    {"/g_password v8", true, EngineReads::UnknownCommand},
    {"\\set g_password v9", true, EngineReads::UnknownCommand},
    {"//g_password v10", true, EngineReads::LeavesAlone},          // a comment to the engine
    {"status; g_password v11", true, EngineReads::UnknownCommand}, // one command "status;"
    {"status\ng_password v12", true, EngineReads::NotAsked},       // a packet ends at its line feed
    {"say \"rconpassword hunter2\"", true, EngineReads::NotAsked},
    // Not secret.
    {"g_password", false, EngineReads::LeavesAlone},     // the name alone asks for the value
    {"set g_password", false, EngineReads::LeavesAlone}, // no value: nothing set
    {"g_password //v13", false, EngineReads::LeavesAlone},
    {"g_password /* v14 */", false, EngineReads::LeavesAlone},
    {"rconpassword ", false, EngineReads::NotAsked},             // a trailing blank is no value
    {"g_password\x80leak9", false, EngineReads::UnknownCommand}, // bytes from 0x80 join the word
    {"status", false, EngineReads::NotAsked},
    {"kick \"password\"", false, EngineReads::NotAsked},    // a player called password
    {"say my password is x", false, EngineReads::NotAsked}, // said, not set
    {"set g_passwordhint x", false, EngineReads::NotAsked}, // does not end in password
    {"g_needpass 1", false, EngineReads::NotAsked},         // a flag, not a secret
    {"", false, EngineReads::NotAsked},
};

} // namespace ot::test
