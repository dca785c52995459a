#pragma once
// Buttons with the toolkit's standard ids (OK, Cancel, Close…) are drawn
// by the desktop toolkit with the texts of its own catalog, in the language
// the program started in. Our windows give them the texts of the interface
// language instead.
//
// Thread: GUI.
#include <wx/string.h>

class wxWindow;

// Every button below `root` with a standard id and its standard text shows
// that text in the interface language.
void UseInterfaceLanguageOnStockButtons(wxWindow& root);

// As wxMessageBox (same style bits and result), with the buttons' texts in
// the interface language.
int MessageBoxInInterfaceLanguage(const wxString& text, const wxString& caption, long style, wxWindow* parent);
