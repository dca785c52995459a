#pragma once
// The file-transfer application: an offer's "Context" is the file
// description (name and size); a received name is reduced to one that is
// safe to create in a folder.
#include "transfer/P2PApplications.h"

class FileTransferApplication : public P2PApplication
{
public:
    bool CanTake(const SLPEnvelope& offer) const override;
    void TakeOffer(const SLPEnvelope& offer, TransferRecord& record) const override;
    wxString MakeContext(const TransferRecord& record) const override;
};
