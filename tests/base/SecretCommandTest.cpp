// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/SecretCommand.h"
#include "support/SecretSpellings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace ot;

namespace {

TEST(SecretCommandTest, CommandsThatCarryASecret)
{
    for (const test::SecretSpelling& row : test::kSecretSpellings)
        EXPECT_EQ(CarriesSecret(row.command), row.secret)
            << test::Printable(row.command).toStdString();
}

TEST(SecretCommandTest, SecretVariablesAreOneList)
{
    for (const char* name :
         {"rconpassword", "g_password", "sv_privatePassword", "PASSWORD", "g_refpass", "G_RefPass"})
        EXPECT_TRUE(IsSecretVariableName(name)) << name;
    for (const char* name : {"g_needpass", "g_passwordhint", "g_refpass2", "pass", ""})
        EXPECT_FALSE(IsSecretVariableName(name)) << name;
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
        // the engine's answer to a variable asked by name, cleaned
        {"rconpassword is:secret default:", "rconpassword ********"},
        {"g_refpass is:ref default:\n", "g_refpass ********\n"},
        {"g_needpass is:1\n", "g_needpass is:1\n"},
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
