#include "tests/system/malformed/malformed.h"

#include <unistd.h>

#include <fstream>

#include "machine/machine.h"

namespace fs = std::filesystem;

namespace malformed {

void Folder::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "jqbad-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    ASSERT_NE(mkdtemp(buffer.data()), nullptr);
    folder_ = buffer.data();
    previous_ = fs::current_path();
    fs::current_path(folder_);
    fs::create_directories(folder_ / "data");
    MachineConfig config;
    config.display = DisplayKind::Headless;
    config.clock = ClockKind::Virtual;
    MachinePowerOn(config);
}

void Folder::TearDown() {
    MachinePowerOff();
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void Folder::Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(folder_ / path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace malformed
