#pragma once
// Construction of the P2P packets every sender uses. `peer` is the
// conversation's other party (written as "P2P-Dest").

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "messages/P2PMessage.h"

// Largest data chunk of one file-data packet.
constexpr uint32_t kP2PMaxChunkLength = 1352;

// A packet carrying `slp` (which it then owns): random identifier and
// acknowledgement identifier, offset 0, size and length the serialised
// MSNSLP length, flags 0. Null when `slp` is null.
std::unique_ptr<P2PMessage> MakeSLPCarrier(const wxString& peer, uint32_t sessionId,
                                           std::unique_ptr<SLPMessage> slp);

// One chunk of file data (flags 0x1000030). The same `identifier` is used
// for every chunk of one file.
std::unique_ptr<P2PMessage> MakeDataMessage(const wxString& peer, uint32_t sessionId,
                                            uint32_t identifier, uint64_t offset,
                                            uint64_t totalSize, const uint8_t* bytes,
                                            uint32_t length);

// One chunk of a display picture's data (flags 0x20, footer 1): as
// MakeDataMessage otherwise.
std::unique_ptr<P2PMessage> MakeObjectDataMessage(const wxString& peer, uint32_t sessionId, uint32_t identifier,
                                                  uint64_t offset, uint64_t totalSize, const uint8_t* bytes,
                                                  uint32_t length);

// The data preparation message that opens a display picture's data: four
// zero bytes in the session, flags 0, footer 1.
std::unique_ptr<P2PMessage> MakeDataPreparation(const wxString& peer, uint32_t sessionId);

// The application id written in the footer of display-picture data.
constexpr uint32_t kP2PObjectFooter = 1;

// The acknowledgement of `received` (flags 2, header only). The same
// packet serves on the switchboard and on a direct connection.
std::unique_ptr<P2PMessage> MakeAck(const wxString& peer, const P2PMessage& received);
