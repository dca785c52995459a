#pragma once
// A Unix socket that takes connections and never says a word: a session
// bus (and so a keyring) that never answers. Header only, for every test
// executable.
#include <wx/string.h>

#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A socket that takes connections and never says a word: a session bus
// (and so a keyring) that never answers.
class SilentSocket
{
public:
    explicit SilentSocket(const wxString& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name(path.utf8_str());
        if (m_fd < 0 || name.size() >= sizeof(address.sun_path))
            return;
        name.copy(address.sun_path, name.size());
        m_listening = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
                      && ::listen(m_fd, 16) == 0;
    }
    ~SilentSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Listening() const { return m_listening; }

private:
    int m_fd = -1;
    bool m_listening = false;
};

