// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/SecretCommand.h"

#include <gtest/gtest.h>

using namespace ot;

namespace {

TEST(SecretCommandTest, CommandsThatCarryASecret)
{
    const struct
    {
        const char* command;
        bool secret;
    } cases[] = {
        {"rconpassword newpass", true},
        {"RCONPASSWORD newpass", true},
        {"g_password letmein", true},
        {"sv_privatePassword abc", true},
        {"SV_PRIVATEPASSWORD abc", true},
        {"set rconpassword x", true},
        {"seta g_password x", true},
        {"SETA G_Password x", true},
        {"sets sv_privatepassword x", true},
        {"setu g_password x", true},
        {"set \"g_password\" \"two words\"", true},
        {"g_password \"\"", true},      // clearing it still names a value
        {"  g_password x", true},       // leading blanks
        {"/rconpassword x", true},      // a console slash
        {"\\set g_password x", true},   // or a backslash
        {"mod_adminPassword x", true},  // any variable ending in password
        {"status; g_password x", true}, // a second command after ";"
        {"g_password", false},          // the name alone asks for the value
        {"set g_password", false},      // no value: nothing set
        {"rconpassword ", false},       // a trailing blank is no value
        {"status", false},
        {"kick \"password\"", false},    // a player called password
        {"say my password is x", false}, // said, not set
        {"set g_passwordhint x", false}, // does not end in password
        {"g_needpass 1", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CarriesSecret(c.command), c.secret) << c.command;
}

TEST(SecretCommandTest, PasswordValuesInAnswersAreMasked)
{
    const struct
    {
        QByteArray answer;
        QByteArray masked;
    } cases[] = {
        // cvarlist lines (cleaned: no quotes)
        {"S     A sv_hostname My Server\n        sv_privatePassword hush\n",
         "S     A sv_hostname My Server\n        sv_privatePassword ********\n"},
        // serverinfo lines, CR LF kept
        {"g_password          letmein\r\ng_needpass          1\r\n",
         "g_password          ********\r\ng_needpass          1\r\n"},
        // the engine's answer to a variable asked by name
        {"rconpassword is:secret default:", "rconpassword ********"},
        // quotes and "=" before the value
        {"G_PASSWORD=\"abc\"", "G_PASSWORD=\"********"},
        // an empty value has nothing to hide
        {"sv_privatePassword \n", "sv_privatePassword \n"},
        // other lines pass unchanged
        {"map ut4_turnpike\nscore ping name", "map ut4_turnpike\nscore ping name"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskSecretValues(c.answer), c.masked) << c.answer.constData();
}

} // namespace
