// SPDX-License-Identifier: GPL-2.0-or-later
// Module to Ogg Vorbis for jqtool export.
#include "tools/export/export_audio.h"

#include <libopenmpt/libopenmpt.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/io/tool_files.h"

namespace {

// Renders a tracker module held in memory to a stereo Ogg Vorbis file. ExportModuleAudio pulls
// float frames from libopenmpt in blocks of up to 4096, fades the end when a limit may cut the
// tune, and hands the blocks to OggWriter, which encodes them and writes finished Ogg pages to the
// output's stream. The writer needs a successful Start first, then Write calls with frames, and
// last a Write of 0 frames to end the stream. The writer borrows the stream and never closes it;
// the output is committed only after all of this has succeeded.
class OggWriter {
public:
    explicit OggWriter(FILE* file) : file_(file) {}
    ~OggWriter() {
        // Before Start has set up all five structures there is nothing to free here: when the
        // encoder setup fails, Start clears info_ itself. The order is the reverse of the setup,
        // since the later structures refer to the earlier ones.
        if (!ready_) return;
        ogg_stream_clear(&stream_);
        vorbis_block_clear(&block_);
        vorbis_dsp_clear(&dsp_);
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }

    bool Start(const char* title) {
        vorbis_info_init(&info_);
        if (vorbis_encode_init_vbr(&info_, 2, EXPORT_AUDIO_RATE, 0.3f) != 0) {
            vorbis_info_clear(&info_);
            return false;
        }
        vorbis_comment_init(&comment_);
        vorbis_comment_add_tag(&comment_, "ENCODER", "jqtool export");
        if (title && *title) vorbis_comment_add_tag(&comment_, "TITLE", title);
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        // A constant serial number is enough because the file holds one logical stream; Ogg needs
        // distinct serials among streams that share a file.
        ogg_stream_init(&stream_, 0x4A51);
        // Set before the headers are written, so that a failed write there still leaves the
        // destructor to free everything.
        ready_ = true;
        ogg_packet header, commentPacket, codebook;
        vorbis_analysis_headerout(&dsp_, &comment_, &header, &commentPacket, &codebook);
        ogg_stream_packetin(&stream_, &header);
        ogg_stream_packetin(&stream_, &commentPacket);
        ogg_stream_packetin(&stream_, &codebook);
        ogg_page page;
        // Flush, not pageout: it forces out part-filled pages, so the three headers end their page
        // and audio starts on a fresh one, as Vorbis in Ogg requires.
        while (ogg_stream_flush(&stream_, &page) != 0)
            if (!WritePage(page)) return false;
        return true;
    }

    // Interleaved stereo floats; 0 frames ends the stream.
    bool Write(const float* frames, int count) {
        if (count > 0) {
            // The buffer belongs to the encoder and holds one array per channel, so the
            // interleaved frames are split into left and right.
            float** buffer = vorbis_analysis_buffer(&dsp_, count);
            for (int k = 0; k < count; k++) {
                buffer[0][k] = frames[2 * k];
                buffer[1][k] = frames[2 * k + 1];
            }
        }
        // A count of 0 tells libvorbis that the input has ended; the loop below then drains the
        // remaining blocks, the last packet marked as end of stream.
        vorbis_analysis_wrote(&dsp_, count);
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet)) {
                ogg_stream_packetin(&stream_, &packet);
                ogg_page page;
                // Pageout gives a page once enough data has gathered; the rest waits in stream_
                // for a later call.
                while (ogg_stream_pageout(&stream_, &page) != 0)
                    if (!WritePage(page)) return false;
            }
        }
        // The last page is seldom full, so pageout may hold it back; without this flush the tail
        // of the tune would be lost.
        if (count == 0) {
            ogg_page page;
            while (ogg_stream_flush(&stream_, &page) != 0)
                if (!WritePage(page)) return false;
        }
        return true;
    }

private:
    // A short write of either part counts as failure, which ends the export through Start or
    // Write.
    bool WritePage(const ogg_page& page) {
        return std::fwrite(page.header, 1, size_t(page.header_len), file_) == size_t(page.header_len) &&
               std::fwrite(page.body, 1, size_t(page.body_len), file_) == size_t(page.body_len);
    }

    FILE* file_;
    bool ready_ = false;
    vorbis_info info_{};
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    ogg_stream_state stream_{};
};

}  // namespace

bool ExportModuleAudio(const uint8_t* module, size_t length, const std::string& path, double maxSeconds,
                       ExportAudioResult* result, std::string* error) {
    *result = ExportAudioResult();
    openmpt_module* mod = openmpt_module_create_from_memory2(module, length, nullptr, nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr);
    if (!mod) {
        *error = "libopenmpt cannot read the module";
        return false;
    }
    result->moduleSeconds = openmpt_module_get_duration_seconds(mod);
    // Once through: libopenmpt ends where the order list ends or would jump back.
    openmpt_module_set_repeat_count(mod, 0);
    const bool limited = maxSeconds > 0;
    // The string is libopenmpt's allocation: each way out from here on must free it as well as the
    // module.
    const char* title = openmpt_module_get_metadata(mod, "title");

    HostOutputFile file;
    std::string why;
    if (!file.Open(path, &why)) {
        openmpt_free_string(title);
        openmpt_module_destroy(mod);
        *error = "cannot write " + path + ": " + why;
        return false;
    }
    bool ok;
    {
        // The writer lives in this block, so its encoder state is gone before the file is
        // committed.
        OggWriter writer(file.Stream());
        ok = writer.Start(title);
        // One pass as libopenmpt measures it, or as far as it plays when it cannot tell.
        int64_t total = result->moduleSeconds > 0 ? int64_t(std::llround(result->moduleSeconds * EXPORT_AUDIO_RATE))
                                                  : INT64_MAX;
        // A limit of 600 seconds gives 600 * 44100 = 26460000 frames.
        if (limited) total = std::min(total, int64_t(std::llround(maxSeconds * EXPORT_AUDIO_RATE)));
        // When the limit may cut the tune, its last half second fades out.
        const bool mayCut = limited && !(result->moduleSeconds > 0 && result->moduleSeconds <= maxSeconds);
        // Normally 22050 frames; a shorter output fades over its whole length, so a limit of 0.25
        // seconds fades all 11025 frames.
        const int64_t fade = mayCut ? std::min<int64_t>(EXPORT_AUDIO_RATE / 2, total) : 0;
        std::vector<float> frames(2 * 4096);
        int64_t done = 0;
        while (ok && done < total) {
            // Capped at 4096 frames, the 8192 floats the buffer holds, and at what is left, so
            // that done never passes total.
            size_t want = size_t(std::min<int64_t>(4096, total - done));
            size_t got = openmpt_module_read_interleaved_float_stereo(mod, EXPORT_AUDIO_RATE, want, frames.data());
            // No frames means that the module has ended, which may come before the estimated
            // total.
            if (got == 0) break;
            for (size_t k = 0; k < got && fade > 0; k++) {
                // Frames left, this one included. With a total of 100000 and a fade of 22050,
                // frame 77950 is untouched, frame 77951 is scaled by 22049/22050 and the last by
                // 1/22050.
                int64_t left = total - (done + int64_t(k));
                if (left < fade) {
                    float g = float(left) / float(fade);
                    frames[2 * k] *= g;
                    frames[2 * k + 1] *= g;
                }
            }
            ok = writer.Write(frames.data(), int(got));
            done += int64_t(got);
        }
        // A known duration with mayCut set is longer than the limit, so reaching total means a
        // cut. With an unknown duration, one more frame is requested to see whether the tune goes
        // on; it may overwrite the buffer, whose contents are already encoded.
        result->cut = mayCut && done >= total &&
                      (result->moduleSeconds > 0 ||
                       openmpt_module_read_interleaved_float_stereo(mod, EXPORT_AUDIO_RATE, 1, frames.data()) > 0);
        if (ok) ok = writer.Write(nullptr, 0);
        // Counted from the frames rendered, not from libopenmpt's estimate, so an early end shows
        // here.
        result->seconds = double(done) / EXPORT_AUDIO_RATE;
    }
    openmpt_free_string(title);
    openmpt_module_destroy(mod);
    if (!ok) {
        *error = "cannot write " + path;
        return false;   // the file's own temporary file goes, the target stays as it was
    }
    if (!file.Commit(&why)) {
        *error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}
