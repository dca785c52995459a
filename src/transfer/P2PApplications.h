#pragma once
// The one place that says which P2P application handles a session. An
// offer (INVITE with a session request body) names its application by
// "EUF-GUID" and "AppID"; each row of the table maps those to the class
// that knows the application's offers. Offers are told apart by EUF-GUID
// (peers' AppIDs vary between versions of one application); the AppID of
// a row is what this side's own offers carry. An offer no row names is
// not taken.
//
// Adding an application is one class implementing P2PApplication and one
// row in P2PApplications.cpp.
//
// Thread: any (the table is constant).
#include <cstdint>

#include <wx/string.h>

struct SLPEnvelope;
class TransferRecord;

class P2PApplication
{
public:
    virtual ~P2PApplication() = default;
    // Whether this side can take the offer: its body reads as an offer of
    // this application (e.g. its "Context" decodes).
    virtual bool CanTake(const SLPEnvelope& offer) const = 0;
    // Fills a new incoming transfer from an offer CanTake accepted.
    virtual void TakeOffer(const SLPEnvelope& offer, TransferRecord& record) const = 0;
    // The "Context" field of this side's own offer of `record`.
    virtual wxString MakeContext(const TransferRecord& record) const = 0;
    // Offers this side answers by itself at once (served or declined),
    // never shown to the user and never counted as file transfers.
    virtual bool AnswersAtOnce() const { return false; }
};

struct P2PApplicationRow
{
    const char* eufGuid;
    uint32_t appId;
    const P2PApplication* application;
};

// The row of the application the offer names; null when none does.
const P2PApplicationRow* FindP2PApplication(const SLPEnvelope& offer);
// File transfer ({5D3E02AB-6190-11D3-BBBB-00C04F795683}, AppID 2).
const P2PApplicationRow& FileTransferApplicationRow();
// Display picture ({A4268EEC-FEC5-49E5-95C3-F126696BDBF6}, AppID 1).
const P2PApplicationRow& DisplayPictureApplicationRow();
