// SPDX-License-Identifier: GPL-2.0-or-later
// The intro: title, cover and their overlays with dithered fades, timed by the millisecond
// clock and the vertical retrace.
#pragma once

class CResource;
class CVideo;
struct Picture;

// Starts "music1.xm" itself; returns with none of its sprites left and its pictures given back.
void PlayIntro(CResource* resource, CVideo* video);

// Waits for the start of a vertical retrace (VGA input status 1, bit 3).
void WaitRetrace();

// A shell picture by name, kept by the CResource. An entry shorter than the pixels its header
// claims is not shown: nullptr, which a sprite draws as nothing.
const Picture* LoadShellPicture(CResource* resource, const char* name);
