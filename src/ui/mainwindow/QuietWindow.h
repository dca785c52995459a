#pragma once
// Windows the program opens on its own (the transfer window on a file
// offer, the "added you" window) come up without the keyboard: what the
// user is typing keeps going where it went. A window the user asked for is
// shown, raised and focused as usual (wxTopLevelWindow::Show and Raise).
//
// Thread: GUI.
class wxTopLevelWindow;

// Shows the window without activating it; one already shown stays where
// it is in the stack (raising it would make the window manager hand it
// the keyboard).
void ShowWithoutFocus(wxTopLevelWindow& window);
