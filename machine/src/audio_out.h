// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the sound card: the WAV writer's pace and its setting.
#pragma once
#include <string>

#include "clock.h"

namespace machine {

void AudioConfigure(const std::string& wavPath);   // JQ_WAV; empty for none
void AudioAdvance(Ticks now);                      // program thread: the WAV writer catches up
void AudioMute();                                  // any thread: the host's speakers fall silent now
void AudioIdle();                                  // program thread, waiting for a key

}  // namespace machine
