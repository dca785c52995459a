#pragma once
// The display-picture application: a peer asks for the picture an object
// ("msnobj") names, and the owner of the picture sends its bytes. The
// offer's "Context" is the object's XML text with its terminating NUL, in
// Base64. Such offers are never shown to the user: they are served at once
// when they name exactly this side's current picture and declined
// otherwise, and the pictures fetched this way are no file transfers.
#include <optional>

#include "messages/MsnObject.h"
#include "transfer/P2PApplications.h"

class DisplayPictureApplication : public P2PApplication
{
public:
    bool CanTake(const SLPEnvelope& offer) const override;
    void TakeOffer(const SLPEnvelope& offer, TransferRecord& record) const override;
    wxString MakeContext(const TransferRecord& record) const override;
    bool AnswersAtOnce() const override { return true; }

    // The object a "Context" names; none when it is not Base64 of an
    // object's text (a NUL at its end or not) or not a display picture.
    static std::optional<MsnObject> ReadContext(const wxString& context);
    // The "Context" asking for `object`.
    static wxString MakeContext(const MsnObject& object);
    // Whether two objects name the same picture: same creator, size and
    // SHA1D (peers may write the attributes in another order or spacing).
    static bool SamePicture(const MsnObject& a, const MsnObject& b);
};
