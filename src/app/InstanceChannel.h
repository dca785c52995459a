#pragma once
// One desktop program per data folder. The running program holds the data
// folder's lock (FolderLock) and listens on a local socket beside it; a
// second start that finds the folder held asks the running one, through
// that socket, to bring its window to the front, and ends.
//
// The socket is "instance" in the data folder, or, where that path is too
// long for a socket, a name made from the data folder's path in the user's
// private runtime folder ($XDG_RUNTIME_DIR), else an abstract socket name
// made from the user id and that path (never a file in a shared folder).
// Both ends talk only to a peer of the same user. The exchange is one line
// each way: "raise" and "ok".
//
// Thread: the server listens on a thread of its own and hands each
// request to the GUI thread; it stops and joins the thread when it goes.
#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

class InstanceServer
{
public:
    // Listens for requests and calls `raise` for each, on the GUI thread.
    // Only the holder of the data folder's lock makes one: a socket file
    // left by a program that ended without removing it is replaced.
    InstanceServer(const wxString& dataFolder, std::function<void()> raise);
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // False when the socket could not be made.
    bool IsListening() const { return m_listener >= 0; }

private:
    void Serve();

    std::string m_path;
    std::function<void()> m_raise;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

// Asks the program that holds the data folder to come to the front. False
// when none answers within a few seconds (the folder is held by
// wrenlix-cli, or the program hangs).
bool AskRunningInstanceToRaise(const wxString& dataFolder);

// The socket's path for a data folder; "@name" is an abstract socket name.
wxString InstanceSocketPath(const wxString& dataFolder);
