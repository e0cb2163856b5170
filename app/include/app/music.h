// SPDX-License-Identifier: GPL-2.0-or-later
// Background music: plays an XM module by resource name; "silence" stops it.
#pragma once

class CResource;

// Stops and frees the module last asked for, then fetches, parses and starts `name`, looping.
// "silence" (exactly) only stops. A module that cannot be parsed or started is not heard.
void PlayMusic(const char* name, CResource* resource);
