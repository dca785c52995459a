#pragma once
// What the windows need from the application object that runs them: the
// language switch and the presence icons shared by every notebook and tree.
// The application object implements it; the windows find it as the running
// wxApp.
//
// Thread: GUI.
class SecretStore;
class wxImageList;

class AppHost
{
public:
    virtual ~AppHost() = default;

    // Switches the interface language (stored settings code: 56 English,
    // 44 simplified Chinese) and stores the choice. The caller rebuilds its
    // texts.
    virtual void SetLanguage(int language) = 0;
    // Whether the desktop toolkit's own dialogs (About) speak the interface
    // language: they follow the system's locale, which may lack the
    // language chosen in the program.
    virtual bool ToolkitSpeaksLanguage() const = 0;
    // Whether the interface language differs from the one the program
    // started in: the toolkit's own texts follow at the next start.
    virtual bool LanguageChangedSinceStart() const = 0;
    // The nine presence icons, or null before start-up made them.
    virtual wxImageList* GetPresenceImageList() const = 0;
    // Where passwords are remembered (the desktop's keyring), or null.
    virtual SecretStore* GetSecretStore() const = 0;
};

// The running application object; null when it is not an AppHost (never
// in the program).
AppHost* GetAppHost();
