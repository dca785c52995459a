#pragma once
// Receives one file over a direct connection: checks that every data packet
// continues the file where the last one ended, writes through a large
// buffer into the descriptor it was given, acknowledges the last packet
// once the file is on disk, and then waits for the sender's BYE (also
// acknowledged). Moving the whole file into place is the owner's part.
#include "transfer/P2PConnection.h"

class P2PFileReceiver : public P2PConnection
{
public:
    using P2PConnection::P2PConnection;
    ~P2PFileReceiver() override;

protected:
    void Transfer() override;
};
