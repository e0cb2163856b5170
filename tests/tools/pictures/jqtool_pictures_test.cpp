// SPDX-License-Identifier: GPL-2.0-or-later
// The picture and font commands through the jqtool executable: table, exit status, stderr.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/tools/pictures/tool_test_util.h"
#include "tools/pictures/png_io.h"

namespace {

// Runs jqtool with the arguments (quoted for the shell); returns its exit status.
int RunJqtool(const std::vector<std::string>& args, const std::string& errFile) {
    // Single quotes keep spaces and shell characters in the path and arguments literal.
    std::string command = "'" JQTOOL_PATH "'";
    for (const std::string& a : args) command += " '" + a + "'";
    // The redirection truncates the error file on each run, so it holds only the latest command's
    // messages.
    command += " >/dev/null 2>'" + errFile + "'";
    int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked; -1 means no
    // normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(JqtoolPictures, CommandsThroughTheExecutable) {
    ScratchFolder scratch("tools_jqtool_");
    std::string dir = scratch.Str(), err = dir + "/err.txt";
    // One opaque red pixel and one fully transparent black one.
    const uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 0, 0};
    std::string error;
    ASSERT_TRUE(WritePngRgba(dir + "/in.png", 2, 1, rgba, &error)) << error;

    EXPECT_EQ(RunJqtool({"png2btm", dir + "/in.png", dir + "/in.btm"}, err), 0) << ReadText(err);
    // Little-endian width 2 and height 1, then red as 0xF800 (bytes 00 F8) and the transparent
    // pixel as the key 0.
    EXPECT_EQ(ReadFile(dir + "/in.btm"), (std::vector<uint8_t>{2, 0, 1, 0, 0x00, 0xF8, 0, 0}));
    EXPECT_EQ(RunJqtool({"btm2png", dir + "/in.btm", dir + "/out.png"}, err), 0) << ReadText(err);
    PngImage out;
    ASSERT_TRUE(ReadPng(dir + "/out.png", &out, &error)) << error;
    // The round trip is exact because these colours lose nothing in RGB565: red 31 widens back to
    // 255, and key 0 returns as clear black.
    EXPECT_EQ(out.pixels, std::vector<uint8_t>(rgba, rgba + 8));
    EXPECT_EQ(RunJqtool({"font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir + "/f"}, err), 0)
        << ReadText(err);
    EXPECT_EQ(ReadFile(dir + "/f.jqf").size(), 256u * 260u);
    EXPECT_EQ(ReadFile(dir + "/f.jqs").size(), 256u + std::string("codepage 437\n").size());

    for (const char* command : {"png2btm", "btm2png", "font"}) {
        EXPECT_EQ(RunJqtool({command, dir + "/missing", dir + "/x"}, err), 1) << command;
        // Must be read before the --help run below overwrites the file.
        EXPECT_TRUE(IsOneErrorLine(ReadText(err), command)) << ReadText(err);
        EXPECT_EQ(RunJqtool({command, "--help"}, err), 0) << command;
    }
}

}  // namespace
