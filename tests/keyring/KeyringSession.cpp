/*
 * Starts a private D-Bus session bus and a gnome-keyring-daemon Secret Service inside a scratch
 * folder, and stops both again. The constructor creates the home, data and run subfolders, then
 * runs StartBus, StartKeyring and WaitForSecretService in that order, stopping at the first
 * failure; each failure records its reason in m_problem. StartBus produces m_busAddress, which the
 * keyring daemon's environment and the readiness poll both need, so the order cannot change. The
 * process's DBUS_SESSION_BUS_ADDRESS is set only when all three succeed, and the destructor stops
 * the keyring before the bus.
 */
#include "KeyringSession.h"

#include <gio/gio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace keyringtest {

namespace {

// Written to the keyring daemon's standard input to unlock it, with no trailing newline; the pipe
// is then closed to end the input.
constexpr const char* kKeyringPassword = "keyring-test";

// Converts through UTF-8 so wxString paths can be passed to POSIX calls.
std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Returns false if the open, the full write or the close fails; once the file is open it is always
// closed, even after a short write.
bool WriteText(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

// Runs `argv` with `env`; its standard input is `stdinFd` (or /dev/null),
// its standard output `stdoutFd` (or /dev/null). Returns the process id.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdinFd, int stdoutFd)
{
    // The pointers borrow the strings' buffers and are null-terminated as execve requires; the
    // const_cast is needed only because execve takes char* arrays.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // The parent gets the child's pid, or -1 if fork fails, and returns here; only the child runs
    // the code below.
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // Standard error always goes to /dev/null. execve does not search PATH, so args[0] must be an
    // absolute path, and exit code 127 reports a failed exec. Descriptors opened with O_CLOEXEC
    // close on exec, but dup2 copies onto 0 and 1 do not, so those stay open.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(stdinFd >= 0 ? stdinFd : null, 0);
    ::dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
    ::dup2(null, 2);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
}

// Pids of zero or less are skipped, because kill(0, ...) and kill(-1, ...) would signal a whole
// group of processes. Setting the pid to -1 afterwards makes a second Stop a no-op.
void Stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

} // namespace

KeyringSession::KeyringSession()
{
    // With no scratch folder no daemon is started and m_ready stays false.
    if (m_folder.Path().empty()) {
        m_problem = "no scratch folder";
        return;
    }
    // The mkdir results are ignored. These folders become the daemons' HOME, XDG_DATA_HOME and
    // XDG_RUNTIME_DIR, with mode 0700 so only the owner can use them.
    for (const char* below : {"/home", "/data", "/run"})
        ::mkdir((Utf8(m_folder.Path()) + below).c_str(), 0700);
    // The && chain short-circuits, so a later step never runs without m_busAddress from StartBus.
    m_ready = StartBus() && StartKeyring() && WaitForSecretService();
    if (m_ready)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.c_str(), 1);
}

// The keyring is stopped first, while the bus it is attached to still exists.
KeyringSession::~KeyringSession()
{
    Stop(m_keyringPid);
    Stop(m_busPid);
}

bool KeyringSession::StartBus()
{
    const std::string root = Utf8(m_folder.Path());
    const std::string socket = root + "/run/bus";
    const std::string config = root + "/bus.conf";
    // As a desktop session's bus, but without <servicedir>: it starts
    // nothing by itself.
    if (!WriteText(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:path=" + socket + "</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>\n")) {
        m_problem = "cannot write the bus configuration";
        return false;
    }
    // The pipe carries the address that the bus prints on its standard output back to this
    // process.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return false;
    // --print-address writes the address once the bus listens.
    m_busPid = Spawn({"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                      "--print-address=1"},
                     {"PATH=/usr/bin:/bin", "HOME=" + root + "/home"}, -1, ready[1]);
    ::close(ready[1]);
    // The parent's copy of the write end is already closed, so this loop ends at the first
    // newline, or at end of file once the daemon exits or its exec fails.
    std::string line;
    char c;
    while (::read(ready[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(ready[0]);
    // An empty line means the daemon printed nothing. m_busPid is still set, so the destructor
    // reaps the process.
    if (line.empty()) {
        m_problem = "dbus-daemon did not start (is it installed?)";
        return false;
    }
    m_busAddress = line;
    return true;
}

bool KeyringSession::StartKeyring()
{
    const std::string root = Utf8(m_folder.Path());
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    m_keyringPid = Spawn({"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                         {"PATH=/usr/bin:/bin", "HOME=" + root + "/home", "XDG_DATA_HOME=" + root + "/data",
                          "XDG_RUNTIME_DIR=" + root + "/run", "XDG_CONFIG_HOME=" + root + "/home/.config",
                          "XDG_CACHE_HOME=" + root + "/home/.cache", "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress},
                         input[0], -1);
    ::close(input[0]);
    // The unlock password, then end of input.
    const bool written = ::write(input[1], kKeyringPassword, std::char_traits<char>::length(kKeyringPassword)) > 0;
    ::close(input[1]);
    if (m_keyringPid <= 0 || !written) {
        m_problem = "gnome-keyring-daemon did not start (is it installed?)";
        return false;
    }
    return true;
}

bool KeyringSession::WaitForSecretService()
{
    GError* error = nullptr;
    // Connects to the test bus by its address, because the process environment is not set yet. The
    // message-bus flag makes the connection register with the bus before any call is made.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        m_busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        m_problem = error ? error->message : "cannot reach the test bus";
        if (error)
            g_error_free(error);
        return false;
    }
    // The daemon takes its name on the bus once it is unlocked and serving;
    // ask the bus until it has, or until the daemon is gone.
    bool owned = false;
    // A 30-second limit polled every 50 ms gives at most about 600 attempts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!owned && std::chrono::steady_clock::now() < deadline) {
        // A failed call leaves reply null and counts as not yet owned, so the loop simply asks
        // again.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        if (reply) {
            gboolean has = FALSE;
            g_variant_get(reply, "(b)", &has);
            g_variant_unref(reply);
            owned = has;
        }
        if (!owned) {
            // With WNOHANG, waitpid returns the pid only if the daemon has already exited. That
            // reaps it, and setting -1 keeps the destructor from signalling a pid that may have
            // been reused.
            if (::waitpid(m_keyringPid, nullptr, WNOHANG) == m_keyringPid) {
                m_keyringPid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The connection is released on every path out of the poll.
    g_object_unref(bus);
    if (!owned)
        m_problem = "the keyring daemon did not take its name on the bus";
    return owned;
}

// Nothing listens at that path, so bus clients fail to connect instead of reaching a real desktop
// bus.
void UseNoSessionBus(const wxString& folder)
{
    const std::string address = "unix:path=" + Utf8(folder) + "/no-bus-here";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

} // namespace keyringtest
