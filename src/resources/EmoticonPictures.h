#pragma once
// The emoticons' pictures (20x20, drawn by tools/make-emoticons.py), by
// the names of the transcript's emoticon table, scaled to a line height.
//
// Thread: GUI.
#include <wx/bitmap.h>

// The picture `name` scaled to `height` pixels (kept once made); an empty
// bitmap for an unknown name. A height of 0 or less gives the drawn size.
wxBitmap GetEmoticonBitmap(const char* name, int height = 0);
