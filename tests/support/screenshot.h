#pragma once
// Screenshots: what the screen shows in a rectangle, read back from the
// screen's device context (so other windows lying above are in it too, as
// the user would see them).
#include <windows.h>

#include <functional>
#include <string>

#include "png_image.h"

namespace testing_support {

// The screen's pixels in `area` (screen coordinates), clipped to the screen.
// Throws setup::Error when nothing of it is on the screen.
Image CaptureScreen(const RECT& area);
Image CaptureWholeScreen();

// The screen area of `window` (its outer rectangle).
Image CaptureWindow(HWND window);

// Captures `area` until two captures in a row agree (the window has
// finished painting), or `timeout` has passed; returns the last capture.
Image CaptureSettled(const RECT& area, DWORD timeoutMs = 5000);

// Captures `area` until `looksRight` holds for the capture, or `timeout`
// has passed; returns the last capture, for the caller to check. For a
// look that comes a while after the program has moved on (a page shown, a
// box opened): the program paints when its queue runs empty, and under
// load the compositor puts that on the screen later still, so two equal
// captures in a row may both be from before.
Image CaptureUntil(const RECT& area, const std::function<bool(const Image&)>& looksRight, DWORD timeoutMs = 30000);

// The colour of what is drawn in `area` (pixels of `image`) over a plain
// `background`, such as a label's text: of the pixels there, the one most
// unlike the background. Smoothed glyph edges lie between the two colours;
// the pixels a stroke covers wholly show the text's own colour.
Rgb InkColor(const Image& image, const RECT& area, Rgb background);

// Writes `image` as a PNG file.
void SavePng(const Image& image, const std::wstring& path);

}  // namespace testing_support
