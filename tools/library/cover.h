// SPDX-License-Identifier: GPL-2.0-or-later
// An issue's cover for a library's shelf: the intro's cover as the reader shows it when its
// overlays have faded in (the cover centred, the masthead and the corner mark over it), reduced
// sharply to a thumbnail.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/archive/host_archive.h"

// The cover at 640 x 480 as RGB; false with the reason when the issue has no cover picture.
bool CoverRgb(const HostArchive& archive, std::vector<uint8_t>* rgb, std::string* why);

// RGB pixels `width` x `height` reduced by a whole `factor`: each pixel the mean of its block,
// taken in linear light (so that fine light lines keep their brightness), then its edges given
// back the contrast that averaging takes (a light unsharp mask).
std::vector<uint8_t> ReduceSharply(const std::vector<uint8_t>& rgb, int width, int height, int factor);
