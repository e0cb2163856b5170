// The run-time: files with DOS names, console output, the text screen, exit.
#include "tests/machine/machine_fixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "machine/runtime.h"
#include "machine/text_screen.h"
#include "machine/video_card.h"

namespace fs = std::filesystem;

class FilesTest : public MachineTest {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("machine_files_" + std::to_string(getpid()));
        fs::create_directories(dir_ / "DATA");
        fs::create_directories(dir_ / "Data");
        std::ofstream(dir_ / "DATA" / "Font1.JQF") << "upper";
        std::ofstream(dir_ / "Data" / "font1.jqf") << "lower";
        fs::create_directories(dir_ / "Files");
        std::ofstream(dir_ / "Files" / "only.txt") << "0123456789";
        fs::current_path(dir_);
        PowerOn();
    }
    void TearDown() override {
        MachineTest::TearDown();
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    std::string ReadAll(const char* path) {
        int h = DosOpen(path);
        if (h < 0) return "<none>";
        char buffer[64];
        int32_t n = DosRead(h, buffer, sizeof buffer);
        DosClose(h);
        return std::string(buffer, size_t(n > 0 ? n : 0));
    }
    fs::path old_, dir_;
};

TEST_F(FilesTest, ExactNamesFirstThenAnyCase) {
    EXPECT_EQ(ReadAll("DATA\\Font1.JQF"), "upper");
    EXPECT_EQ(ReadAll("Data\\font1.jqf"), "lower");
    EXPECT_EQ(ReadAll("files\\ONLY.TXT"), "0123456789");
    EXPECT_EQ(ReadAll("FILES/only.txt"), "0123456789");
    EXPECT_EQ(ReadAll("files\\missing.txt"), "<none>");
    EXPECT_EQ(ReadAll("files"), "<none>");   // a folder is not a file
    EXPECT_EQ(ReadAll(""), "<none>");
}

TEST_F(FilesTest, SeekAndRead) {
    int h = DosOpen("files\\only.txt");
    ASSERT_GE(h, 0);
    EXPECT_EQ(DosSeek(h, 0, kSeekEnd), 10);
    EXPECT_EQ(DosSeek(h, 4, kSeekSet), 4);
    char b[4];
    EXPECT_EQ(DosRead(h, b, 3), 3);
    EXPECT_EQ(std::string(b, 3), "456");
    EXPECT_EQ(DosSeek(h, -2, kSeekCur), 5);
    EXPECT_EQ(DosRead(h, b, 4), 4);
    EXPECT_EQ(std::string(b, 4), "5678");
    EXPECT_EQ(DosRead(h, b, 4), 1);
    EXPECT_EQ(DosRead(h, b, 4), 0);
    EXPECT_EQ(DosSeek(h, -1, kSeekSet), -1);
    DosClose(h);
}

TEST_F(MachineTest, ConsoleIsUtf8AndMirroredOnTheTextScreen) {
    PowerOn();
    testing::internal::CaptureStdout();
    ConPrintf(" \xFE Mode VESA 0x%04x not avaiable.\n", 0x111);
    ConWrite("\xB0\xC9\xCD\x01\x82", 5);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, " \u25A0 Mode VESA 0x0111 not avaiable.\n\u2591\u2554\u2550\u263A\u00E9");
    const uint8_t* cells = RealPtr(kTextSegment, 0);
    EXPECT_EQ(cells[0], ' ');
    EXPECT_EQ(cells[2], 0xFE);
    EXPECT_EQ(cells[3], 0x07);
    EXPECT_EQ(cells[160], 0xB0);   // the line feed went to the next row
    int column, row;
    TextGetCursor(&column, &row);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 1);
}

TEST_F(MachineTest, TextScreenScrollsAndCarriageReturnGoesToColumnZero) {
    PowerOn();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 30; ++i) ConPrintf("line %d\n", i);
    ConPrintf("abc\rX");
    testing::internal::GetCapturedStdout();
    const uint8_t* cells = RealPtr(kTextSegment, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cells), 1), "l");
    EXPECT_EQ(cells[5 * 2], '6');           // row 0 now holds "line 6"
    EXPECT_EQ(cells[24 * 160], 'X');
    EXPECT_EQ(cells[24 * 160 + 2], 'b');
}

TEST_F(MachineTest, ConsoleLeavesTheScreenAloneInGraphicsMode) {
    PowerOn();
    RealModeRegs r = CallReal(0x10, 0x4F02, 0x4111);
    ASSERT_EQ(r.eax & 0xFFFF, 0x004Fu);
    testing::internal::CaptureStdout();
    ConPrintf("hidden");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hidden");
    EXPECT_EQ(RealPtr(kTextSegment, 0)[0], ' ');
}

TEST(DosExitTest, EndsWithTheStatus) {
    EXPECT_EXIT(
        {
            MachinePowerOn(MachineConfig{});
            DosExit(7);
        },
        testing::ExitedWithCode(7), "");
}

TEST(Settings, ValuesAndDefaults) {
    const char* names[] = {"JQ_DISPLAY", "JQ_SCALE", "JQ_SCRIPT", "JQ_CLOCK", "JQ_MOUSE", "JQ_VBE", "JQ_WAV"};
    for (const char* n : names) unsetenv(n);
    MachineConfig c;
    std::string error;
    ASSERT_TRUE(ReadMachineConfig(&c, &error));
    EXPECT_EQ(c.display, DisplayKind::Window);
    EXPECT_EQ(c.clock, ClockKind::Real);
    EXPECT_EQ(c.vbe, VbeKind::Vbe20);
    EXPECT_TRUE(c.mouse);
    EXPECT_EQ(c.scale, 0);
    setenv("JQ_DISPLAY", "headless", 1);
    setenv("JQ_SCALE", "3", 1);
    setenv("JQ_VBE", "1.2b", 1);
    setenv("JQ_MOUSE", "none", 1);
    setenv("JQ_WAV", "out.wav", 1);
    ASSERT_TRUE(ReadMachineConfig(&c, &error));
    EXPECT_EQ(c.display, DisplayKind::Headless);
    EXPECT_EQ(c.clock, ClockKind::Virtual);   // the headless default
    EXPECT_EQ(c.scale, 3);
    EXPECT_EQ(c.vbe, VbeKind::Vbe12WindowB);
    EXPECT_FALSE(c.mouse);
    EXPECT_EQ(c.wavPath, "out.wav");
    setenv("JQ_CLOCK", "real", 1);
    ASSERT_TRUE(ReadMachineConfig(&c, &error));
    EXPECT_EQ(c.clock, ClockKind::Real);
    setenv("JQ_VBE", "2", 1);
    EXPECT_FALSE(ReadMachineConfig(&c, &error));
    EXPECT_EQ(error, "JQ_VBE: unknown value '2' (use 2.0, 1.2, 1.2b, 1.1 or none)");
    for (const char* n : names) unsetenv(n);
}

TEST(DosGetchTest, NothingCanBringAKeyPowersOff) {
    EXPECT_EXIT(
        {
            MachinePowerOn(MachineConfig{});
            DosGetch();
        },
        testing::ExitedWithCode(3), "powered off");
}
