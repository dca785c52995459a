#pragma once
// The application object: prepares the data folder and the program-wide
// settings, selects the interface language, readies sockets, the JPEG
// decoder and the presence names and icons, and shows the main window.
// Nothing here touches the network.
//
// Thread: GUI, except ReportWarning (any thread).
#include <wx/app.h>
#include <wx/weakref.h>

#include "ui/mainwindow/AppHost.h"

#include <memory>

class FolderLock;
class GlobalSettings;
class InstanceServer;
class MainFrame;
class SecretStore;
class wxImageList;
class wxLocale;

class App : public wxApp, public AppHost
{
public:
    App();
    ~App() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    // Switches the interface language. The code is the stored settings
    // value (56 English, 44 simplified Chinese); it is stored whether or not
    // the language could be applied. The caller re-translates the presence
    // names and rebuilds its texts. Only the program's catalogs change: the
    // desktop toolkit's own texts keep the language the program started in.
    void SetLanguage(int language) override;
    bool ToolkitSpeaksLanguage() const override;
    bool LanguageChangedSinceStart() const override { return m_startLanguage != -1 && m_language != m_startLanguage; }

    // A warning the user sees (a message box in the desktop program).
    static void ReportWarning(const wxString& text);

    // Flashes the main window's taskbar entry.
    void RequestAttention();

    // Null before start-up created it and after it was destroyed.
    MainFrame* GetMainFrame() const { return m_mainFrame.get(); }
    // The nine presence icons shared by the notebooks and the contact tree.
    wxImageList* GetPresenceImageList() const override { return m_presenceIcons.get(); }
    GlobalSettings* GetGlobalSettings() const { return m_settings.get(); }
    SecretStore* GetSecretStore() const override { return m_secrets.get(); }

private:
    // The C library's locale and the toolkit's language, set once at
    // start-up before any other thread runs.
    void StartInLanguage(int language);

    std::unique_ptr<wxLocale> m_locale;
    int m_language = -1;
    int m_startLanguage = -1;
    // Held while the program runs: one program per data folder.
    std::unique_ptr<FolderLock> m_folderLock;
    std::unique_ptr<InstanceServer> m_instance;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<GlobalSettings> m_settings;
    std::unique_ptr<wxImageList> m_presenceIcons;
    wxWeakRef<MainFrame> m_mainFrame;
    // Set when the command line only asked for help or the version, or was
    // wrong: the program ends with this status instead of running.
    int m_earlyExitStatus = -1;
};

wxDECLARE_APP(App);
