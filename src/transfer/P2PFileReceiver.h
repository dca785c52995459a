#pragma once
// Receives one file over a direct connection: checks that every data packet
// continues the file where the last one ended, writes through a large
// buffer, acknowledges the last packet once the file is closed, and then
// waits for the sender's BYE (also acknowledged).
#include "transfer/P2PConnection.h"

class P2PFileReceiver : public P2PConnection
{
public:
    using P2PConnection::P2PConnection;
    ~P2PFileReceiver() override;

protected:
    void Transfer() override;
};
