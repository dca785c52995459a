/*
 * Keeps connections that are signing off until their transport threads end. Ended ones are pruned
 * on each SignOff and whenever JoinEnded runs, and the destructor waits for the rest.
 */
#include "engine/ClosingConnections.h"

#include <algorithm>

#include "protocol/MsnConnection.h"

ClosingConnections::ClosingConnections() = default;

ClosingConnections::~ClosingConnections()
{
    JoinAll();
}

void ClosingConnections::SignOff(std::unique_ptr<MsnConnection> connection)
{
    // Pruning runs before the null check, so even a null argument lets ended connections go and
    // the vector stays short across repeated sign-offs.
    JoinEnded();
    if (!connection)
        return;
    connection->BeginSignOff();
    m_connections.push_back(std::move(connection));
}

void ClosingConnections::JoinEnded()
{
    // Deleting one whose thread has ended joins it at once.
    m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                       [](const std::unique_ptr<MsnConnection>& connection) {
                                           return connection->HasEnded();
                                       }),
                        m_connections.end());
}

void ClosingConnections::JoinAll()
{
    // Each wait is bounded by the connection's own sign-off time, so the loop ends once the
    // slowest thread has.
    for (const auto& connection : m_connections)
        connection->WaitUntilEnded();
    m_connections.clear();
}
