#pragma once
// A desktop keyring of the test's own: a private message bus (dbus-daemon
// with a configuration that activates nothing) and gnome-keyring-daemon's
// Secret Service on it, unlocked with a known password, with HOME,
// XDG_DATA_HOME and XDG_RUNTIME_DIR in a scratch folder, so no real keyring
// is ever touched. Both daemons end with the object (by their process ids).
// Ready() is true once the Secret Service owns its name on the bus; the
// process's DBUS_SESSION_BUS_ADDRESS then points at the bus.
#include "settings/TempFolder.h"

#include <string>
#include <sys/types.h>

namespace keyringtest {

class KeyringSession
{
public:
    KeyringSession();
    ~KeyringSession();
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;

    bool Ready() const { return m_ready; }
    // Why it is not ready (a missing program, a daemon that did not start).
    const std::string& Problem() const { return m_problem; }
    const std::string& BusAddress() const { return m_busAddress; }

private:
    bool StartBus();
    bool StartKeyring();
    bool WaitForSecretService();

    TempFolder m_folder;
    std::string m_busAddress;
    pid_t m_busPid = -1;
    pid_t m_keyringPid = -1;
    bool m_ready = false;
    std::string m_problem;
};

// Points the process's session bus at a socket nobody listens on: "no
// keyring on this desktop".
void UseNoSessionBus(const wxString& folder);

} // namespace keyringtest
