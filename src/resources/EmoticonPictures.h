#pragma once
// The emoticons' pictures (20x20, drawn by tools/make-emoticons.py), by
// the names of the transcript's emoticon table, scaled to a line height.
//
// Thread: GUI.
#include <wx/bitmap.h>

#include <cstddef>

// The picture `name` scaled to `height` pixels; an empty bitmap for an
// unknown name. A height of 0 or less gives the drawn size. Each picture
// is made once per height and shared by every caller.
wxBitmap GetEmoticonBitmap(const char* name, int height = 0);
// How many bitmaps were made (one per picture and height asked for).
size_t CountEmoticonBitmaps();
// Lets every bitmap made go; called when the program ends, before the
// toolkit's own clean-up (a bitmap that outlived it would be released into
// a toolkit already gone).
void ReleaseEmoticonBitmaps();
