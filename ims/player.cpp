// SPDX-License-Identifier: GPL-2.0-or-later
// XM loading and playback: libopenmpt parses and renders; the device's callback pulls the mix.
#include "ims/player.h"

#include <libopenmpt/libopenmpt.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "format/xm.h"
#include "ims/ims.h"
#include "ims/xm_check.h"
#include "machine/audio.h"

namespace {

struct Player {
    int open = 0;
    ImsDeviceKind kind = ImsDeviceKind::None;
    ImsOutput output{};
    openmpt_module* playing = nullptr;    // read by the callback; changed under AudioLock
    int ended = 0;                        // the callback reached the end of `playing`
};

Player g_player;
std::atomic<int> g_liveModules{0};

// The callback does not run between these; with "None" there is no callback to keep out.
void Lock() {
    if (g_player.open && g_player.kind != ImsDeviceKind::None) AudioLock();
}
void Unlock() {
    if (g_player.open && g_player.kind != ImsDeviceKind::None) AudioUnlock();
}

// The smallest XM module: one channel, one empty pattern of one row, no instruments.
std::vector<uint8_t> EmptyXm() {
    XmHeader header;
    header.songLength = 1;
    header.channels = 1;
    header.patterns = 1;
    std::vector<uint8_t> xm;
    WriteXmHeader(header, &xm);
    WriteXmPatternHeader(1, 0, &xm);   // one row, no packed data
    return xm;
}

}  // namespace

int PlayerWarmUp() {
    static int state = -1;   // not tried yet
    if (state >= 0) return state;
    const std::vector<uint8_t> xm = EmptyXm();
    openmpt_module* module = openmpt_module_create_from_memory2(
        xm.data(), xm.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    state = module ? 1 : 0;
    if (module) openmpt_module_destroy(module);
    return state;
}

void PlayerMix(void*, int16_t* samples, int frames) {
    const ImsOutput& out = g_player.output;
    size_t done = 0;
    if (openmpt_module* module = g_player.playing) {
        while (done < size_t(frames)) {
            size_t got = out.channels == 2
                ? openmpt_module_read_interleaved_stereo(module, out.rate, frames - done, samples + done * 2)
                : openmpt_module_read_mono(module, out.rate, frames - done, samples + done);
            if (got == 0) {           // the module ended and does not loop
                g_player.ended = 1;
                break;
            }
            done += got;
        }
    }
    size_t total = size_t(frames) * out.channels;
    std::memset(samples + done * out.channels, 0, (total - done * out.channels) * sizeof(int16_t));
    if (!out.bits16) {
        for (size_t i = 0; i < total; ++i) samples[i] = int16_t(samples[i] & 0xFF00);
    }
}

int PlayerOpen(ImsDeviceKind kind, const ImsOutput& output) {
    PlayerClose();
    g_player.output = output;
    g_player.kind = kind;
    if (kind != ImsDeviceKind::None) {
        AudioFormat format;
        format.rate = output.rate;
        format.channels = output.channels;
        format.bufferFrames = output.frames;
        AudioSink sink = kind == ImsDeviceKind::Wav ? AudioSink::Wav : AudioSink::Host;
        if (!AudioOpen(sink, format, PlayerMix, nullptr)) return 0;
    }
    g_player.open = 1;
    return 1;
}

void PlayerClose() {
    if (!g_player.open) return;
    ImsStop();
    if (g_player.kind != ImsDeviceKind::None) AudioClose();
    g_player = Player{};
}

int ImsLoadXm(ImsModule* module, ImsMemFile* file) {
    if (!module || !file || !file->open) return IMS_ERROR_ARGUMENT;
    ImsFree(module);
    const uint8_t* data = file->data + file->position;
    size_t length = file->length - file->position;
    if (int check = XmCheck(data, length)) return check;

    int error = 0;
    openmpt_module* parsed = openmpt_module_create_from_memory2(
        data, length, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
    if (!parsed) return IMS_ERROR_DAMAGED;
    const char* type = openmpt_module_get_metadata(parsed, "type");
    bool xm = type && std::strcmp(type, "xm") == 0;
    openmpt_free_string(type);
    if (!xm) {
        openmpt_module_destroy(parsed);
        return IMS_ERROR_NOT_XM;
    }
    file->position = file->length;
    module->module = parsed;
    module->uploaded = 0;
    ++g_liveModules;
    return 0;
}

int ImsUpload(ImsModule* module) {
    if (!module || !module->module || !g_player.open) return 0;
    const ImsOutput& out = g_player.output;
    openmpt_module* m = module->module;
    if (!openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, out.filterLength) ||
        !openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, out.gainMillibel) ||
        !openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, out.separation) ||
        // libopenmpt's dither noise comes from a randomly seeded generator: off, so that the same
        // steps always mix the same samples.
        !openmpt_module_ctl_set_integer(m, "dither", 0))
        return 0;
    module->uploaded = 1;
    return 1;
}

int ImsPlay(ImsModule* module) {
    if (!module || !module->module || !module->uploaded || !g_player.open) return 0;
    Lock();
    openmpt_module_set_repeat_count(module->module, 0);
    openmpt_module_set_position_order_row(module->module, 0, 0);
    g_player.playing = module->module;
    g_player.ended = 0;
    Unlock();
    return 1;
}

void ImsSetLooping(int loop) {
    Lock();
    if (g_player.playing) {
        openmpt_module_set_repeat_count(g_player.playing, loop ? -1 : 0);
        // A module short enough to end before looping was asked for starts over, as a loop would.
        if (loop && g_player.ended) {
            openmpt_module_set_position_order_row(g_player.playing, 0, 0);
            g_player.ended = 0;
        }
    }
    Unlock();
}

void ImsStop() {
    Lock();
    g_player.playing = nullptr;
    Unlock();
}

void ImsFree(ImsModule* module) {
    if (!module || !module->module) return;
    Lock();
    if (g_player.playing == module->module) g_player.playing = nullptr;
    Unlock();
    openmpt_module_destroy(module->module);
    module->module = nullptr;
    module->uploaded = 0;
    --g_liveModules;
}

int ImsLiveModules() { return g_liveModules.load(); }
