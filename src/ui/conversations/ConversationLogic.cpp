/*
 * Turns the conversation tab's input and text from the network into what is sent or shown, with no
 * window involved. PrepareOutgoing normalises line breaks, trims white space and measures the
 * result in UTF-8 bytes through Utf8Length, counting how many characters must go when it is too
 * long; TooLongNote words that count. TranscriptText drops control and layout characters, and
 * LabelText builds on it to put names on one line; every note that embeds a label or file name
 * passes through LabelText. The rest are small pure decisions on the tab image, editability,
 * closing pages and the nudge interval.
 */
#include "ui/conversations/ConversationLogic.h"

#include "engine/PresenceStatus.h"
#include "engine/TransferSnapshot.h"
#include "util/TextHelpers.h"

#include <wx/intl.h>

namespace conversation {

namespace {

// The white space trimmed off both ends of an outgoing line: space, \t, \n, \r, \v and \f, plus
// no-break space (U+00A0) and ideographic space (U+3000).
bool IsTrimmedSpace(wxUniChar c)
{
    const auto code = c.GetValue();
    return code == ' ' || code == '\t' || code == '\n' || code == '\r' || code == '\v' || code == '\f'
           || code == 0x00A0 || code == 0x3000;
}

// Characters that would steer the layout rather than be shown.
bool IsFormatting(wxUniChar::value_type code)
{
    // C0 controls, DEL and C1 controls; tab and line feed fall in the C0 range, so a caller that
    // keeps them must test for them before calling this.
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F))
        return true;
    // Embedding and override marks U+202A..U+202E and isolates U+2066..U+2069.
    if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069))
        return true;
    if (code == 0x2028 || code == 0x2029 || code == 0xFFFC || code == 0xFEFF)
        return true;
    return false;
}

} // namespace

size_t Utf8Length(const wxString& text)
{
    // Bytes of the UTF-8 conversion, not characters: "é" counts 2.
    return text.utf8_str().length();
}

Outgoing PrepareOutgoing(const wxString& input, size_t maxBytes)
{
    wxString lines;
    lines.reserve(input.length() + 16);
    // Every "\r\n", lone "\r" and lone "\n" becomes "\r\n", so "a\rb\nc" turns into "a\r\nb\r\nc";
    // a pair is written once because i skips its "\n".
    for (size_t i = 0; i < input.length(); ++i) {
        const wxUniChar c = input[i];
        if (c == '\r') {
            if (i + 1 < input.length() && input[i + 1] == '\n')
                ++i;
            lines += "\r\n";
        } else if (c == '\n') {
            lines += "\r\n";
        } else {
            lines += c;
        }
    }
    // Trimming runs on the normalised text, so leading and trailing line breaks go too, while
    // inner ones stay.
    size_t first = 0;
    while (first < lines.length() && IsTrimmedSpace(lines[first]))
        ++first;
    size_t last = lines.length();
    while (last > first && IsTrimmedSpace(lines[last - 1]))
        --last;

    Outgoing out;
    out.text = lines.substr(first, last - first);
    // Empty after trimming means only white space, or nothing, was typed.
    if (out.text.empty())
        out.check = SendCheck::Nothing;
    else if (Utf8Length(out.text) > maxBytes)
        out.check = SendCheck::TooLong;
    else
        out.check = SendCheck::Send;
    if (out.check == SendCheck::TooLong) {
        // Characters taken off the end until the rest fits.
        size_t bytes = Utf8Length(out.text);
        size_t end = out.text.length();
        // Drops one character at a time from the end, subtracting its own UTF-8 size, until the
        // rest fits; a "\r\n" is dropped and counted as one. Example: maxBytes 5 and "abcdefg" (7
        // bytes) drop "g" then "f", so excessCharacters is 2.
        while (bytes > maxBytes && end > 0) {
            size_t from = end - 1;
            if (from > 0 && out.text[from] == '\n' && out.text[from - 1] == '\r')
                --from;
            bytes -= Utf8Length(out.text.substr(from, end - from));
            end = from;
            ++out.excessCharacters;
        }
    }
    return out;
}

wxString TooLongNote(size_t excessCharacters)
{
    const unsigned long count = static_cast<unsigned long>(excessCharacters);
    return wxString::Format(wxPLURAL("This message is %lu character too long to send. Shorten it and press "
                                     "Enter again.",
                                     "This message is %lu characters too long to send. Shorten it and press "
                                     "Enter again.",
                                     count),
                            count);
}

wxString TranscriptText(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (size_t i = 0; i < text.length(); ++i) {
        const auto code = text[i].GetValue();
        // Line breaks are normalised to "\n" and tabs kept here, before IsFormatting is asked,
        // since it would drop both as C0 controls.
        if (code == '\r') {
            if (i + 1 < text.length() && text[i + 1] == '\n')
                ++i;
            out += '\n';
        } else if (code == '\n' || code == '\t') {
            out += text[i];
        } else if (!IsFormatting(code)) {
            out += text[i];
        }
    }
    return out;
}

wxString LabelText(const wxString& text)
{
    wxString out = TranscriptText(text);
    // Runs after TranscriptText, so the only breaks left to flatten are "\n" and tab.
    for (auto it = out.begin(); it != out.end(); ++it)
        if (*it == '\n' || *it == '\t')
            *it = ' ';
    return out;
}

wxString TimeStampText(const wxDateTime& when)
{
    return when.Format("%H:%M");
}

wxString DayNote(const wxDateTime& when)
{
    // TRANSLATORS: the date that starts a new day in a conversation, in
    // strftime notation.
    return when.Format(_("%A, %B %d, %Y"));
}

wxString JoinedNote(const wxString& label)
{
    return wxString::Format(_("%s joined the conversation"), LabelText(label));
}

wxString LeftNote(const wxString& label)
{
    return wxString::Format(_("%s left the conversation"), LabelText(label));
}

wxString OlderLinesNote(bool historyKept)
{
    return historyKept ? _("Older lines of this conversation are in the history log.")
                       : _("Older lines of this conversation are no longer shown.");
}

wxString MessageHeader(const wxString& label, bool showTimeStamp, bool showNewLine, const wxDateTime& when)
{
    // Without a time stamp the header starts with the space; with showNewLine the message text
    // begins on the next line after one leading space.
    wxString header;
    if (showTimeStamp)
        header << "[" << TimeStampText(when) << "]";
    // TRANSLATORS: the line above a message; %s is the sender's name.
    header << " " << wxString::Format(_("%s says:"), LabelText(label)) << " ";
    if (showNewLine)
        header << "\n";
    header << " ";
    return header;
}

wxString FileOfferSentNote(const wxString& participantLabel, const wxString& fileName)
{
    return wxString::Format(_("You are sending this file to %s:"), LabelText(participantLabel)) + "\n  "
           + LabelText(fileName);
}

wxString FileOfferReceivedNote(const wxString& participantLabel, const wxString& fileName, int64_t sizeBytes)
{
    // The size is shown in kilobytes as ToKilobytes computes them, passed as long long to match
    // %lld.
    return wxString::Format(_("%s is sending you this file:"), LabelText(participantLabel)) + "\n  "
           + wxString::Format(_("%s (%lld KB)"), LabelText(fileName), static_cast<long long>(ToKilobytes(sizeBytes)));
}

wxString TransferFinishedNote(const wxString& fileName)
{
    return wxString::Format(_("Transferring %s finished."), LabelText(fileName));
}

wxString TransferCancelledNote(const wxString& fileName)
{
    return wxString::Format(_("Transferring %s was cancelled."), LabelText(fileName));
}

wxString TransferDeclinedNote(const wxString& fileName)
{
    return wxString::Format(_("The file %s was declined."), LabelText(fileName));
}

wxString TransferFailedNote(const TransferSnapshot& transfer)
{
    // Any ending other than DeclinedHere is worded as a cancel.
    return transfer.ending == TransferSnapshot::Ending::DeclinedHere ? TransferDeclinedNote(transfer.fileName)
                                                                      : TransferCancelledNote(transfer.fileName);
}

wxString SendFailureHeading()
{
    return _("This message could not be sent:");
}

int TabImage(size_t participantCount, const wxString& shownStatus)
{
    // More than one participant always gives the group picture, whatever the status.
    if (participantCount > 1)
        return PresenceStatus::IconGroupChat;
    return PresenceStatus::GetIconIndex(shownStatus);
}

int ImageOnMessage(bool tabSelected)
{
    return tabSelected ? -1 : PresenceStatus::IconMessage;
}

bool EditorEditable(const wxString& partnerStatus)
{
    // An empty status counts as offline, as "OFF" does.
    return !partnerStatus.empty() && partnerStatus != "OFF";
}

bool CloseOthersEnabled(size_t pageCount)
{
    return pageCount >= 2;
}

std::vector<size_t> OtherPages(size_t pageCount, size_t keep)
{
    std::vector<size_t> pages;
    // Counts down from the last page, so removing each in turn leaves the lower indexes still to
    // close unchanged; a `keep` past the end yields every page.
    for (size_t i = pageCount; i-- > 0;)
        if (i != keep)
            pages.push_back(i);
    return pages;
}

wxString WaitingForSignInNote()
{
    return _("You are not signed in at the moment. Your messages will be sent when Wrenlix has signed in again.");
}

wxString SignedOutNote()
{
    return _("You are signed out, so this message was not sent. Sign in to send it.");
}

wxString NudgeSentNote()
{
    return _("You sent a nudge.");
}

wxString NudgeReceivedNote(const wxString& senderLabel)
{
    return wxString::Format(_("%s sent you a nudge."), LabelText(senderLabel));
}

bool NudgeIntervalPassed(bool done, int64_t lastMillis, int64_t nowMillis)
{
    // True when nothing was done yet, when at least kNudgeIntervalMillis passed, or when
    // `nowMillis` is earlier than `lastMillis`; e.g. with last 1000, now 5999 is refused and now
    // 6000 allowed.
    return !done || nowMillis - lastMillis >= kNudgeIntervalMillis || nowMillis < lastMillis;
}

} // namespace conversation
