/*
 * Maps file offers to transfer records and back through the file description. CanTake only checks
 * that the Context decodes; TakeOffer decodes it again and keeps a sanitized name and the size.
 */
#include "transfer/FileTransferApplication.h"

#include "messages/SLPEnvelope.h"
#include "transfer/FileDescription.h"
#include "transfer/ReceivedFileName.h"
#include "transfer/TransferRecord.h"

bool FileTransferApplication::CanTake(const SLPEnvelope& offer) const
{
    wxString name;
    uint64_t size = 0;
    return file_description::Decode(offer.GetField(wxT("Context")), name, size);
}

void FileTransferApplication::TakeOffer(const SLPEnvelope& offer, TransferRecord& record) const
{
    wxString offeredName;
    uint64_t size = 0;
    // The result is not checked here; a Context that fails to decode leaves the name empty and the
    // size 0.
    file_description::Decode(offer.GetField(wxT("Context")), offeredName, size);
    record.fileName = SanitizeReceivedFileName(offeredName);
    record.totalSize = size;
}

wxString FileTransferApplication::MakeContext(const TransferRecord& record) const
{
    return file_description::Encode(record.fileName, record.totalSize);
}
