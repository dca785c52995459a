/*
 * Holds the constant table of applications and its lookups. FindP2PApplication compares the
 * offer's EUF-GUID with each row in order, ignoring case, and the first match wins; the row
 * accessors return fixed rows by index.
 */
#include "transfer/P2PApplications.h"

#include "messages/SLPBuilders.h"
#include "messages/SLPEnvelope.h"
#include "transfer/DisplayPictureApplication.h"
#include "transfer/FileTransferApplication.h"

namespace {

const FileTransferApplication kFileTransfer;
const DisplayPictureApplication kDisplayPicture;

// EUF-GUID, AppID of own offers, the class that handles the application.
const P2PApplicationRow kApplications[] = {
    {kFileTransferEufGuid, 2, &kFileTransfer},
    {kDisplayPictureEufGuid, 1, &kDisplayPicture},
};

} // namespace

const P2PApplicationRow* FindP2PApplication(const SLPEnvelope& offer)
{
    for (const P2PApplicationRow& row : kApplications)
        if (offer.eufGuid.CmpNoCase(row.eufGuid) == 0)
            return &row;
    return nullptr;
}

// The index is tied to the table's order: reordering the rows changes what these two functions
// return.
const P2PApplicationRow& FileTransferApplicationRow()
{
    return kApplications[0];
}

const P2PApplicationRow& DisplayPictureApplicationRow()
{
    return kApplications[1];
}
