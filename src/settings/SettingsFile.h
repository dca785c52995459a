#pragma once
// One settings file: key=value lines at the top level of a text
// configuration file, UTF-8, opened on an explicit absolute path (never a
// system-wide file). Every write is flushed at once, so the file on disk
// always holds the last change; a failing write or flush is not reported.
// Missing files, missing keys and unparsable values read as the default.
// A byte-order mark (UTF-8 or UTF-16) at the start of the file is honoured.
// A file larger than kMaxFileBytes is no settings file of ours (a runaway
// writer, a file put there by mistake): it is never read whole. It is set
// aside under a new name beside it, kept for the user, and the store starts
// with defaults; one warning says so.
// The file is replaced atomically and is readable by the user only (0600).
//
// Thread: any. One mutex serialises all access, because the program-wide
// store is shared by every account.
#include <wx/string.h>
#include <wx/thread.h>

#include <memory>
#include <utility>
#include <vector>

class wxFileConfig;

// Writes `data` next to `fileName` and renames it over the file, readable by
// the user only (0600), so a crash never leaves a half-written file. False
// when anything fails (the old file is then untouched).
bool ReplacePrivateFile(const wxString& fileName, const void* data, size_t length);

class SettingsFile
{
public:
    static constexpr size_t kMaxFileBytes = 1024 * 1024;

    // What opening does with a file larger than kMaxFileBytes.
    enum class Oversized {
        SetAside,   // rename it out of the way, warn once, start with defaults
        ReadAsEmpty // leave it where it is, quietly (a glance at one value)
    };

    explicit SettingsFile(const wxString& fileName, Oversized oversized = Oversized::SetAside);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    const wxString& GetFileName() const { return m_fileName; }

    wxString ReadString(const wxString& key, const wxString& defaultValue = wxString()) const;
    // Decimal text in the int range; anything else gives the default.
    int ReadInt(const wxString& key, int defaultValue) const;
    // 1 or 0 (any non-zero number is true); anything else gives the default.
    bool ReadBool(const wxString& key, bool defaultValue) const;

    void WriteString(const wxString& key, const wxString& value);
    void WriteInt(const wxString& key, int value);
    void WriteBool(const wxString& key, bool value);
    // Several keys with one flush.
    void WriteStrings(const std::vector<std::pair<wxString, wxString>>& values);
    // Takes the key out of the file.
    void Remove(const wxString& key);

private:
    void Load(Oversized oversized);
    void FlushLocked();

    wxString m_fileName;
    std::unique_ptr<wxFileConfig> m_config;
    mutable wxMutex m_mutex;
};
