#pragma once
// A conversation tab without a window, for the presenter tests: it holds
// the input box, records what it is told and answers the file and font
// choosers.
#include "settings/AccountSettings.h"
#include "ui/conversations/ConversationPresenter.h"

#include <functional>
#include <vector>

// Holds the input box; records what it is told and answers the choosers.
struct FakeConversationTab : ConversationView
{
    wxString GetInput() const override { return input; }
    bool IsInputEditable() const override { return editable; }
    void SetInputEditable(bool value) override { editable = value; }
    void ClearInput() override { input.clear(); }
    void ShowOwnLine(const wxString& text) override { ownLines.push_back(text); }
    void ShowTooLong(size_t excess) override
    {
        ++tooLong;
        tooLongBy = excess;
    }
    wxString ChooseFileToSend() override
    {
        ++fileAsked;
        return file;
    }
    bool ChooseChatFont(FontSpec& font, TextColour& colour) override
    {
        fontStart = font;
        if (!fontAnswer)
            return false;
        font = chosenFont;
        colour = chosenColour;
        return true;
    }
    void UseChatFont(const FontSpec& font, const TextColour& colour) override
    {
        usedFont = font;
        usedColour = colour;
        ++fontsUsed;
    }
    void ShowNote(LocalText words) override { notes.push_back(words()); }
    void Shake() override
    {
        ++shakes;
        if (shaker)
            shaker();
    }

    int ChooseEmoticon() override
    {
        ++emoticonAsked;
        return chosenEmoticon;
    }
    // At the end of the input (the caret of this fake).
    void InsertInput(const wxString& text) override { input += text; }
    wxUniChar GetInputBeforeCaret() const override { return input.empty() ? wxUniChar(0) : input.Last(); }

    wxString input;
    bool editable = true;
    int emoticonAsked = 0;
    int chosenEmoticon = -1;
    std::vector<wxString> ownLines;
    int tooLong = 0;
    size_t tooLongBy = 0;
    int fileAsked = 0;
    wxString file;
    bool fontAnswer = false;
    FontSpec fontStart, chosenFont, usedFont;
    TextColour chosenColour, usedColour;
    int fontsUsed = 0;
    std::vector<wxString> notes;
    int shakes = 0;
    // What a shake asks of the window, when set.
    std::function<void()> shaker;
};
