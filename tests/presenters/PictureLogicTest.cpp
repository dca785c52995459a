// Which pictures a conversation tab shows and the name a contact's picture
// is kept under, without a window.
#include "engine/MsnContact.h"
#include "messages/MsnObject.h"
#include "ui/conversations/ConversationLogic.h"
#include "ui/pictures/PictureLogic.h"

#include <gtest/gtest.h>

#include <vector>

// Each case gives the participants and the last sender, then the partner shown and whether the
// user's own picture shows; in a group the last writer is the partner while still present, else
// the first participant.
TEST(PictureLogic, TheTabShowsThePartnerAndInOneToOneTheUsersOwn)
{
    struct Case
    {
        const char* name;
        std::vector<wxString> participants;
        wxString lastSender;
        wxString partner;
        bool own;
    };
    const Case cases[] = {
        {"nobody", {}, "", "", false},
        {"one to one", {"bob@x.com"}, "", "bob@x.com", true},
        {"one to one, someone else wrote", {"bob@x.com"}, "carol@x.com", "bob@x.com", true},
        {"group, nobody wrote yet", {"bob@x.com", "carol@x.com"}, "", "bob@x.com", false},
        {"group, the last writer", {"bob@x.com", "carol@x.com"}, "carol@x.com", "carol@x.com", false},
        {"group, the writer left", {"bob@x.com", "carol@x.com"}, "dave@x.com", "bob@x.com", false},
    };
    for (const Case& c : cases) {
        const picture::TabPictures shown = picture::PicturesOfConversation(c.participants, c.lastSender);
        EXPECT_EQ(shown.partner, c.partner) << c.name;
        EXPECT_EQ(shown.own, c.own) << c.name;
    }
}

// A contact without a picture has no key; a picture of three bytes gets its 40-character hex
// SHA-1, and a sha1d of "../../x" gives none.
TEST(PictureLogic, APictureIsKeptOnlyUnderTheDigitsOfItsSha1)
{
    MsnContact contact("bob@x.com");
    EXPECT_EQ(picture::PictureKey(contact), "");
    const std::vector<uint8_t> data = {1, 2, 3};
    contact.SetPicture(MakePictureObject("bob@x.com", data, "0"));
    const wxString key = picture::PictureKey(contact);
    EXPECT_EQ(key.length(), 40u);
    EXPECT_EQ(key, contact.GetPicture()->Sha1dHex());
    MsnObject odd = *contact.GetPicture();
    odd.sha1d = "../../x";
    contact.SetPicture(odd);
    EXPECT_EQ(picture::PictureKey(contact), "");
}

// With the last nudge at 1000 the next passes at 6000 but not at 5999, a gap of 5000; no earlier
// nudge, or a time before the last, passes at once.
TEST(ConversationLogic, NudgeIntervals)
{
    EXPECT_TRUE(conversation::NudgeIntervalPassed(false, 0, 0));
    EXPECT_FALSE(conversation::NudgeIntervalPassed(true, 1000, 1000));
    EXPECT_FALSE(conversation::NudgeIntervalPassed(true, 1000, 5999));
    EXPECT_TRUE(conversation::NudgeIntervalPassed(true, 1000, 6000));
    EXPECT_TRUE(conversation::NudgeIntervalPassed(true, 1000, 999)) << "a clock that went back";
    // The newline in the sender's name becomes a space in the note.
    EXPECT_EQ(conversation::NudgeReceivedNote("Bob\nSmith"), "Bob Smith sent you a nudge.");
}
