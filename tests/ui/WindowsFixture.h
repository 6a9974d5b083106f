// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "UiFixture.h"

#include "platform/CredentialStore.h"
#include "storage/PasswordProtection.h"
#include "ui/about/TAboutForm.h"
#include "ui/about/TFunctionsForm.h"
#include "ui/calc/TCalcForm.h"
#include "ui/dialogs/TCmdsDialog.h"
#include "ui/lists/TListForm.h"
#include "ui/overview/TOverviewForm.h"
#include "ui/settings/TSettingsForm.h"
#include "ui/update/TUpdateForm.h"
#include "ui/wizard/TWizardForm.h"

#include <QApplication>
#include <QEvent>

namespace ot::test {

// Counts the close requests a window receives.
class CloseCounter final : public QObject
{
public:
    int closes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        return false;
    }
};

// The program's windows up to the settings window, created in the program's
// order, with passwords protected under a key of the test's own.
class WindowsFixture : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        ASSERT_TRUE(m_config.isValid());
        useKeyFolder(m_config.path());
    }

    void TearDown() override
    {
        m_windows.overviewForm.reset();
        m_windows.calcForm.reset();
        m_windows.cmdsDialog.reset();
        m_windows.aboutForm.reset();
        m_windows.functionsForm.reset();
        m_windows.updateForm.reset();
        m_settings.reset();
        m_wizard.reset();
        m_list.reset();
        UiFixture::TearDown();
        PasswordProtection::setConfigFolder(QString());
        PasswordProtection::setCredentialStore(nullptr);
    }

    // A fresh key, kept in `folder`.
    static void useKeyFolder(const QString& folder)
    {
        PasswordProtection::setCredentialStore(std::make_unique<NoCredentialStore>());
        PasswordProtection::setConfigFolder(folder);
        EXPECT_TRUE(PasswordProtection::ensureKey());
        PasswordProtection::takeNotice();
    }

    // Connect, main and list window, then the wizard and, when asked, the
    // settings window (which loads settings.ini into the run's settings).
    void createAllWindows(bool withSettings = false, bool show = true)
    {
        createWindows(false);
        if (!m_connect->createdOk())
            return;
        m_windows.createListForm();
        m_windows.createWizardForm();
        if (withSettings)
            m_windows.createSettingsForm();
        m_connect->installEventFilter(&m_connectCloses);
        if (show)
            m_connect->show();
    }

    // Every window of the program, none shown.
    void createEveryWindow()
    {
        createAllWindows(true, false);
        if (!m_main)
            return;
        m_windows.createAboutForm();
        m_windows.createUpdateForm();
        m_windows.createCmdsDialog();
        m_windows.createCalcForm();
        m_windows.createFunctionsForm();
        m_windows.createOverviewForm();
    }

    QByteArray fileBytes(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString serversPath() const { return dataPath() + QStringLiteral("/servers.db"); }

    QTemporaryDir m_config;
    CloseCounter m_connectCloses;
    std::unique_ptr<ui::TListForm>& m_list = m_windows.listForm;
    std::unique_ptr<ui::TWizardForm>& m_wizard = m_windows.wizardForm;
    std::unique_ptr<ui::TSettingsForm>& m_settings = m_windows.settingsForm;
};

} // namespace ot::test
