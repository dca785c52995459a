#pragma once
// Connections on their way out. Each one handed here says goodbye
// (MsnConnection::BeginSignOff: "OUT" to the server) and its own transport
// thread waits for the server to close, at most
// MsnConnection::kSignOffMilliseconds, then ends. The owner thread never
// waits for that: signing out or closing a conversation returns at once.
// Connections whose thread has ended are joined and deleted by JoinEnded,
// which the owners run now and then (each SignOff, sign-in, sign-out, the
// periodic ticks); JoinAll waits for the rest when the store goes, which
// takes at most the sign-off time since every thread ends by then.
//
// A connection that signs off reports nothing more to its handler, so the
// handler (a closed conversation, an engine whose page was closed) may go
// before the connection has ended. The engine and its conversations share
// one store; the desktop program's window shares one with all its engines,
// so closing a page does not wait either (MsnMessenger::
// ShareClosingConnections).
//
// Thread: owner only (the thread of every engine that uses it).
#include <cstddef>
#include <memory>
#include <vector>

class MsnConnection;

class ClosingConnections
{
public:
    ClosingConnections();
    // JoinAll.
    ~ClosingConnections();

    ClosingConnections(const ClosingConnections&) = delete;
    ClosingConnections& operator=(const ClosingConnections&) = delete;

    // Signs the connection off and keeps it until its thread has ended.
    // Null does nothing.
    void SignOff(std::unique_ptr<MsnConnection> connection);
    // Joins and deletes the connections whose thread has ended; never waits.
    void JoinEnded();
    // Waits for every connection's thread to end, then deletes them all.
    void JoinAll();
    // Connections still kept (their thread may have ended meanwhile).
    size_t GetCount() const { return m_connections.size(); }

private:
    std::vector<std::unique_ptr<MsnConnection>> m_connections;
};
