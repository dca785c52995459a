// The presenter tests' process: no display and no GUI toolkit, a private
// home and data folder with the program-wide settings in English, and the
// base toolkit's queue of owner-thread calls as the event pump.
#include "uisupport/TestAccounts.h"

#include "engine/PresenceStatus.h"
#include "settings/DataPaths.h"
#include "settings/GlobalSettings.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/filename.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

class PresenterEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/wrenlix-presenters-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        m_home = pattern;
        ::setenv("HOME", pattern, 1);
        ::setenv("XDG_DATA_HOME", (m_home + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_home + "/config").c_str(), 1);
        DataPaths::PrepareDataFolder();
        m_settings = std::make_unique<GlobalSettings>(DataPaths::GetGlobalSettingsFile());
        GlobalSettings::SetCurrent(m_settings.get());
        m_settings->SetLanguage(GlobalSettings::LanguageEnglish);
        PresenceStatus::TranslateNames();
    }
    void TearDown() override
    {
        GlobalSettings::SetCurrent(nullptr);
        m_settings.reset();
        wxFileName::Rmdir(wxString::FromUTF8(m_home), wxPATH_RMDIR_RECURSIVE);
    }

private:
    std::string m_home;
    std::unique_ptr<GlobalSettings> m_settings;
};

const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new PresenterEnvironment);

} // namespace

namespace uitest {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    return testsupport::PumpUntil(done, timeoutMs);
}

bool TestEnvironmentReady()
{
    return true;
}

} // namespace uitest
