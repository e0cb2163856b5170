// SPDX-License-Identifier: GPL-2.0-or-later
// Screenshots: the XDG pictures folder, numbered names taken with O_EXCL.
#include "screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "machine/host_files.h"
#include "png_writer.h"

namespace machine {
namespace {

// Works out where screenshots go and writes them under names not yet taken. ScreenshotFolder tries
// the environment, then the user-dirs file, then a default below the home folder. SaveScreenshot
// makes the folder, encodes the picture and walks the numbered names until one can be created.
// Both report failure as an empty string, SaveScreenshot with the reason in `error`.
constexpr uint64_t kUserDirsMostBytes = 1 << 20;   // a few lines, read as any host input is

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs: a quoted path, absolute or from $HOME.
std::string UserDirsPictures(const std::string& home) {
    std::string config = Env("XDG_CONFIG_HOME");
    // A relative path counts as unset.
    if (config.empty() || config[0] != '/') config = home + "/.config";
    std::vector<uint8_t> bytes;
    std::string why;
    if (!HostReadFile(config + "/user-dirs.dirs", kUserDirsMostBytes, "user-dirs.dirs", &bytes, &why)) return {};
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line, found;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        // The key itself ends in a quote, so a line that stops right after it would pass for a
        // closed one; the size test asks for a second quote.
        if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        // With home /home/u, "$HOME/Pictures" becomes /home/u/Pictures. A later usable line
        // replaces an earlier one.
        if (value.compare(0, 5, "$HOME") == 0) found = home + value.substr(5);
        else if (!value.empty() && value[0] == '/') found = value;
    }
    return found;
}

}  // namespace

std::string ScreenshotFolder() {
    std::string pictures = Env("XDG_PICTURES_DIR");
    if (pictures.empty() || pictures[0] != '/') {
        std::string home = Env("HOME");
        if (home.empty()) return {};
        pictures = UserDirsPictures(home);
        if (pictures.empty()) pictures = home + "/Pictures";
    }
    return pictures + "/Screenshots";
}

std::string SaveScreenshot(const std::string& folder, const std::string& prefix, const uint32_t* pixels, int width,
                           int height, std::string* error) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    // The error code is tested, not the return value, which is also false when the folder was
    // already there.
    if (made) {
        *error = "cannot make the folder " + folder + ": " + made.message();
        return {};
    }
    std::vector<uint8_t> png;
    // Encoded before any file is opened, so a failure here leaves no empty file behind.
    if (!MakePng(pixels, width, height, &png)) {
        *error = "the PNG could not be made";
        return {};
    }
    for (int n = 1; n <= 999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "-%03d", n);
        std::string path = folder + "/" + prefix + number + ".png";
        // O_EXCL makes the test for a free name and the taking of it one step; a link under that
        // name counts as taken.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a taken name moves on to the next number; other errors end the search.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            *error = "cannot write " + path + ": " + std::strerror(errno);
            return {};
        }
        // The file is the one just made, so a failed write removes it.
        int failure = 0;
        // A short write goes on from `done`, and an interrupted one is repeated. A write of
        // nothing becomes EIO, or the loop would not end.
        for (size_t done = 0; done < png.size() && failure == 0;) {
            ssize_t wrote = write(fd, png.data() + done, png.size() - done);
            if (wrote > 0) done += size_t(wrote);
            else if (wrote == 0) failure = EIO;
            else if (errno != EINTR) failure = errno;
        }
        // Closing can report a write error late; an earlier failure keeps its own reason.
        if (close(fd) != 0 && failure == 0) failure = errno;
        if (failure != 0) {
            unlink(path.c_str());
            *error = "cannot write " + path + ": " + std::strerror(failure);
            return {};
        }
        return path;
    }
    *error = "no free " + prefix + "-NNN.png name left in " + folder;
    return {};
}

}  // namespace machine
