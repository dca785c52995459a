// wrenlix-cli: signs one account in, then reads commands on standard input
// and prints what happens as JSON lines. Exit status: 0 after "quit" or the
// end of input, 2 for a usage error or when the data folder is in use (by
// the desktop program, or the account's folder by another wrenlix-cli), 3
// when signing in fails (connect or login), 4 when the connection breaks.
#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>

#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>

#include "cli/CliCommands.h"
#include "cli/CliEventPrinter.h"
#include "cli/CliOptions.h"
#include "cli/PasswordInput.h"
#include "cli/StdinReader.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSessionList.h"
#include "keyring/KeyringStore.h"
#include "settings/DataPaths.h"
#include "settings/FolderLock.h"
#include "settings/GlobalSettings.h"

namespace {

// The process exit status.
constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;
constexpr int ExitSignInFailed = 3;
constexpr int ExitConnectionBroken = 4;

// Keep-alive and conversation sweep period.
constexpr int kMinuteMilliseconds = 60 * 1000;
// How often a client that was told to end looks whether its chat lines
// have all been delivered or reported.
constexpr int kSettleCheckMilliseconds = 200;
// How long such a client waits for an account that is signing in again to
// take the lines waiting for it; then it signs out, and they are reported
// failed.
constexpr int kReconnectWaitMilliseconds = 60000;

bool HasUnsettledText(MsnMessenger& messenger)
{
    for (const auto& session : messenger.GetSessions())
        if (session->HasUnsettledText())
            return true;
    return false;
}

// Runs the account: holds input lines until the sign-in is through, then
// executes them in order; ends the event loop with the right status.
class CliController : public wxEvtHandler
{
public:
    CliController(MsnMessenger& messenger, CliEventPrinter& printer, wxEventLoopBase& loop)
        : m_messenger(messenger), m_printer(printer), m_loop(loop),
          m_context(messenger, printer, [this] { Finish(ExitOk); }), m_timer(this, wxID_HIGHEST + 1),
          m_settleTimer(this, wxID_HIGHEST + 2)
    {
        for (const CliModuleSetup& setup : GetCliModules())
            setup(m_table, m_printer);
        m_printer.SetStateListener([this](MsnMessenger::State state) { OnState(state); });
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            m_messenger.Ping();
            m_messenger.GetSessions().SweepAll();
        }, m_timer.GetId());
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_messenger.IsReconnecting()) {
                m_reconnectWaited += kSettleCheckMilliseconds;
                if (m_reconnectWaited >= kReconnectWaitMilliseconds) {
                    m_messenger.SignOut();
                    m_printer.PrintState(MsnMessenger::State::SignedOut);
                }
            }
            if (!HasUnsettledText(m_messenger))
                Finish(ExitOk);
        }, m_settleTimer.GetId());
    }

    void OnLine(const wxString& line)
    {
        m_input.push_back(Input{Input::Kind::Line, line});
        Drain();
    }

    void OnOverlongLine() { m_input.push_back(Input{Input::Kind::Overlong, wxString()}); Drain(); }

    void OnEndOfInput()
    {
        m_input.push_back(Input{Input::Kind::End, wxString()});
        Drain();
    }

    void Finish(int status)
    {
        if (m_finished)
            return;
        // A line typed just before the end must still reach the contact or
        // be reported failed; nothing further is read meanwhile.
        m_ending = true;
        if (status == ExitOk && HasUnsettledText(m_messenger)) {
            if (!m_settleTimer.IsRunning())
                m_settleTimer.Start(kSettleCheckMilliseconds);
            return;
        }
        m_finished = true;
        m_settleTimer.Stop();
        m_timer.Stop();
        if (status == ExitOk && m_messenger.GetState() == MsnMessenger::State::SignedIn) {
            m_messenger.SignOut();
            m_printer.PrintState(MsnMessenger::State::SignedOut);
        }
        m_loop.Exit(status);
    }

private:
    struct Input
    {
        enum class Kind { Line, Overlong, End } kind;
        wxString text;
    };

    void OnState(MsnMessenger::State state)
    {
        switch (state) {
        case MsnMessenger::State::SignedIn:
            m_signedIn = true;
            m_timer.Start(kMinuteMilliseconds);
            Drain();
            break;
        case MsnMessenger::State::ConnectFailed:
            if (!m_messenger.IsReconnectPending())
                Finish(m_signedIn ? ExitConnectionBroken : ExitSignInFailed);
            break;
        case MsnMessenger::State::LoginFailed:
            Finish(ExitSignInFailed);
            break;
        case MsnMessenger::State::ConnectionBroken:
            // With --reconnect the engine is already waiting to sign in again.
            if (!m_messenger.IsReconnectPending())
                Finish(m_signedIn ? ExitConnectionBroken : ExitSignInFailed);
            break;
        default:
            break;
        }
    }

    // Commands wait for the sign-in: a script may pipe them in at once.
    void Drain()
    {
        while (m_signedIn && !m_ending && !m_input.empty()) {
            Input input = m_input.front();
            m_input.pop_front();
            switch (input.kind) {
            case Input::Kind::Line:
                m_table.Execute(m_context, input.text);
                break;
            case Input::Kind::Overlong:
                m_context.Error(wxT("line too long"));
                break;
            case Input::Kind::End:
                Finish(ExitOk);
                break;
            }
        }
    }

    MsnMessenger& m_messenger;
    CliEventPrinter& m_printer;
    wxEventLoopBase& m_loop;
    CliCommandTable m_table;
    CliContext m_context;
    wxTimer m_timer;
    wxTimer m_settleTimer;
    int m_reconnectWaited = 0;
    std::deque<Input> m_input;
    bool m_signedIn = false;
    // Told to end (quit or end of input); waiting for chat lines to settle.
    bool m_ending = false;
    bool m_finished = false;
};

wxString ArgumentText(const char* arg)
{
    wxString text = wxString::FromUTF8(arg);
    return text.empty() && *arg ? wxString(arg, wxConvLibc) : text;
}

void PrintError(const wxString& text)
{
    std::fprintf(stderr, "wrenlix-cli: %s\n", static_cast<const char*>(text.utf8_str()));
}

int RunClient(const CliOptions& options, wxString password)
{
    DataPaths::PrepareDataFolder();
    // The desktop program holds the whole data folder; clients share it,
    // one per account.
    const wxString dataFolder = DataPaths::GetDataFolder();
    FolderLock folderLock(dataFolder, FolderLock::Mode::Shared);
    if (!folderLock.IsHeld()) {
        PrintError(wxString::Format("the data folder %s is in use by the Wrenlix desktop program", dataFolder));
        return ExitUsage;
    }
    DataPaths::PrepareAccountFolder(options.account);
    FolderLock accountLock(DataPaths::GetAccountFolder(options.account), FolderLock::Mode::Exclusive);
    if (!accountLock.IsHeld()) {
        PrintError(wxString::Format("the account %s is in use by another wrenlix-cli on the data folder %s",
                                    options.account, dataFolder));
        return ExitUsage;
    }

    GlobalSettings globals(DataPaths::GetGlobalSettingsFile());
    GlobalSettings::SetCurrent(&globals);
    for (const auto& [key, value] : options.settings)
        globals.ApplyOverride(key, value);
    wxConsoleEventLoop loop;
    wxEventLoopActivator activate(&loop);

    int status = ExitOk;
    {
        MsnMessenger messenger;
        CliEventPrinter printer(messenger);
        messenger.SetEventSink(&printer);
        messenger.SetReconnect(options.reconnect);
        CliController controller(messenger, printer, loop);
        StdinReader reader(&controller, StdinReader::Callbacks{
                                            [&controller](const wxString& line) { controller.OnLine(line); },
                                            [&controller] { controller.OnOverlongLine(); },
                                            [&controller] { controller.OnEndOfInput(); },
                                        });
        reader.Start();

        printer.PrintState(MsnMessenger::State::Connecting);
        auto signIn = [&] {
            messenger.SignIn(options.account, password, options.status);
            password.clear();
        };
        // A proxy password the desktop program moved into the keyring is
        // read from there first; the keyring is asked only when the proxy
        // is used.
        std::unique_ptr<KeyringStore> keyring;
        if (globals.GetConnectionChoice().type == ConnectionChoice::Type::HttpGatewayViaProxy) {
            keyring = std::make_unique<KeyringStore>();
            globals.UseSecretStore(keyring.get(), signIn);
        } else {
            signIn();
        }

        status = loop.Run();
        reader.Stop();
        // The messenger stops its connection before the printer goes.
        messenger.SetEventSink(nullptr);
        globals.UseSecretStore(nullptr);
    }
    GlobalSettings::SetCurrent(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that went away must not kill the client mid-write.
    std::signal(SIGPIPE, SIG_IGN);

    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) {
        std::fputs("wrenlix-cli: cannot initialise wxWidgets\n", stderr);
        return 1;
    }
    // Toolkit messages go to standard error, never into the JSON stream.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    std::vector<wxString> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(ArgumentText(argv[i]));
    CliOptions options;
    wxString error;
    if (!ParseCliOptions(args, options, error)) {
        std::fprintf(stderr, "wrenlix-cli: %s\n%s", static_cast<const char*>(error.utf8_str()),
                     static_cast<const char*>(CliUsage().utf8_str()));
        return ExitUsage;
    }
    if (options.help) {
        std::fputs(CliUsage().utf8_str(), stdout);
        return ExitOk;
    }
    if (options.version) {
        std::fputs((CliVersionText() + wxT("\n")).utf8_str(), stdout);
        return ExitOk;
    }
    if (!options.dataDir.empty())
        DataPaths::SetDataFolderOverride(options.dataDir);

    wxString password;
    const bool havePassword = options.passwordFile.empty() ? ReadPasswordFromInput(password)
                                                           : ReadPasswordFile(options.passwordFile, password);
    if (!havePassword) {
        std::fputs("wrenlix-cli: no password (use --password-file FILE or the first line of input)\n", stderr);
        return ExitUsage;
    }

    return RunClient(options, password);
}
