// Screenshots: the XDG pictures folder, numbered names taken with O_EXCL.
#include "screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "png_writer.h"

namespace machine {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs: a quoted path, absolute or from $HOME.
std::string UserDirsPictures(const std::string& home) {
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = home + "/.config";
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line, found;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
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
    if (made) {
        *error = "cannot make the folder " + folder + ": " + made.message();
        return {};
    }
    for (int n = 1; n <= 999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "-%03d", n);
        std::string path = folder + "/" + prefix + number + ".png";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
        if (file == nullptr) {
            *error = "cannot write " + path + ": " + std::strerror(errno);
            if (fd >= 0) close(fd);
            return {};
        }
        if (!WritePng(file, pixels, width, height)) {
            unlink(path.c_str());
            *error = "cannot write " + path;
            return {};
        }
        return path;
    }
    *error = "no free " + prefix + "-NNN.png name left in " + folder;
    return {};
}

}  // namespace machine
