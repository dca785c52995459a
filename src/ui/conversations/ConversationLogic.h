#pragma once
// The decisions of a conversation tab, apart from its windows so tests can
// check them without one: what Enter sends, the text of each transcript
// entry, how text from the network is made safe to show, the tab's text
// and image, and when the input box takes keys.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

class MsnSession;
struct TransferSnapshot;

namespace conversation {

// Largest chat line, in UTF-8 bytes of the text sent.
constexpr size_t kMaxTextBytes = 1664;

enum class SendCheck
{
    Nothing, // only white space: nothing is sent, the input stays
    TooLong, // refused with a note saying by how much; the input stays
    Send
};

struct Outgoing
{
    SendCheck check = SendCheck::Nothing;
    // What goes to the conversation: line breaks as "\r\n", white space
    // trimmed at both ends, inner line breaks kept.
    wxString text;
    // TooLong: how many characters (a line break is one) have to go for
    // the text to fit.
    size_t excessCharacters = 0;
};

// What Enter does with the input box's value; a text of more than
// `maxBytes` (UTF-8) is too long.
Outgoing PrepareOutgoing(const wxString& input, size_t maxBytes = kMaxTextBytes);
size_t Utf8Length(const wxString& text);
// The note a refused text gets in the conversation: how many characters
// too long it is.
wxString TooLongNote(size_t excessCharacters);

// Text from the network as plain transcript text: line breaks ("\r\n",
// "\r", "\n") become "\n"; tabs stay; every other control or formatting
// character (C0, DEL, C1, direction overrides and isolates, line and
// paragraph separators, the object placeholder) is dropped, so nothing in
// a message can change how the transcript looks or behaves.
wxString TranscriptText(const wxString& text);

// A name from the network (label, file name) on one line: as above, with
// line breaks and tabs as spaces.
wxString LabelText(const wxString& text);

// "HH:MM" in local time.
wxString TimeStampText(const wxDateTime& when);
// The note before the first message of a new day: the full date.
wxString DayNote(const wxDateTime& when);
// Group conversations: "X joined the conversation", "X left the
// conversation".
wxString JoinedNote(const wxString& label);
wxString LeftNote(const wxString& label);
// The note before the oldest line shown once older ones have left the
// transcript: where they are.
wxString OlderLinesNote(bool historyKept);

// The grey header of a message entry, up to the message text:
// ["[time stamp]"] " " "<label> says:" " " ["\n"] " ".
wxString MessageHeader(const wxString& label, bool showTimeStamp, bool showNewLine, const wxDateTime& when);

// Notes about files.
wxString FileOfferSentNote(const wxString& participantLabel, const wxString& fileName);
wxString FileOfferReceivedNote(const wxString& participantLabel, const wxString& fileName, int64_t sizeBytes);
wxString TransferFinishedNote(const wxString& fileName);
wxString TransferCancelledNote(const wxString& fileName);
wxString TransferDeclinedNote(const wxString& fileName);
// The note for a transfer that ended early: declined here, or cancelled.
wxString TransferFailedNote(const TransferSnapshot& transfer);
// The fixed line above a refused message.
wxString SendFailureHeading();

// The tab image for a conversation: the group picture with more than one
// partner, else the presence icon of the partner's shown status (offline
// when the partner is not a known contact).
int TabImage(size_t participantCount, const wxString& shownStatus);
// A message on a tab that is not selected marks it; -1: keep the image.
int ImageOnMessage(bool tabSelected);

// The input box of a one-to-one conversation takes keys unless the
// partner is offline (empty or "OFF" status).
bool EditorEditable(const wxString& partnerStatus);

// Enter while the account is not signed in: the line waits for the sign-in
// under way (said once until the account is signed in again), or, signed
// out for good, it stays in the input and the transcript says why.
wxString WaitingForSignInNote();
wxString SignedOutNote();

// Nudges: a note for each one sent and received; the main window shakes at
// most once in this time, and the user sends at most one in it per
// conversation.
constexpr int64_t kNudgeIntervalMillis = 5000;
wxString NudgeSentNote();
wxString NudgeReceivedNote(const wxString& senderLabel);
// Whether something last done at `lastMillis` (none yet when `done` is
// false) may be done again at `nowMillis`.
bool NudgeIntervalPassed(bool done, int64_t lastMillis, int64_t nowMillis);

// The tab menu: "Close Others" only when there is another tab.
bool CloseOthersEnabled(size_t pageCount);
// The pages "Close Others" closes, from the last down to the first.
std::vector<size_t> OtherPages(size_t pageCount, size_t keep);

} // namespace conversation
