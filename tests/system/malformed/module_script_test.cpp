// SPDX-License-Identifier: GPL-2.0-or-later
// Damaged modules for the kit's XM loader, and broken input scripts for the machine.
#include <string>

#include "ims/ims.h"
#include "tests/support/reader_fixture.h"
#include "tests/system/malformed/malformed.h"

#include "script.h"

namespace malformed {
namespace {

// Offsets inside the fixture's tiny XM: header size, channels, patterns, the pattern's packed
// size, the instrument's sample count, the sample's length.
constexpr size_t kHeaderSize = 60, kChannels = 68, kPatterns = 70, kPackedSize = 343, kSamples = 502,
                 kSampleLength = 738;

Bytes Tiny() {
    return e2e::TinyXm();
}
Bytes With16(size_t at, uint16_t v) {
    Bytes xm = Tiny();
    xm[at] = static_cast<uint8_t>(v);
    xm[at + 1] = static_cast<uint8_t>(v >> 8);
    return xm;
}
Bytes With32(size_t at, int32_t v) {
    Bytes xm = Tiny();
    Set32(&xm, at, v);
    return xm;
}
Bytes Cut(size_t length) {
    Bytes xm = Tiny();
    xm.resize(length);
    return xm;
}

struct ModuleRow {
    const char* what;
    Bytes bytes;
    int result;   // what ImsLoadXm answers; on any error no module is held
};

TEST(ModuleTable, EachDamagedModuleIsRefusedWithoutReadingPastIt) {
    Bytes mod(1084, 0);
    mod[1080] = 'M', mod[1081] = '.', mod[1082] = 'K', mod[1083] = '.';
    const ModuleRow rows[] = {
        // Not the XM signature: another format, or nothing.
        {"empty", {}, IMS_ERROR_NOT_XM},
        {"signature cut short", Str("Extended Module"), IMS_ERROR_NOT_XM},
        {"a ProTracker module", mod, IMS_ERROR_NOT_XM},
        // XM, but a part of it lies outside the file or breaks the format's limits.
        {"cut inside the header", Cut(70), IMS_ERROR_DAMAGED},
        {"header size past the end", With32(kHeaderSize, -1), IMS_ERROR_DAMAGED},
        {"no channels", With16(kChannels, 0), IMS_ERROR_DAMAGED},
        {"200 channels", With16(kChannels, 200), IMS_ERROR_DAMAGED},
        {"257 patterns", With16(kPatterns, 257), IMS_ERROR_DAMAGED},
        {"pattern data past the end", With16(kPackedSize, 0xFFFF), IMS_ERROR_DAMAGED},
        {"17 samples in an instrument", With16(kSamples, 17), IMS_ERROR_DAMAGED},
        {"sample longer than the file", With32(kSampleLength, 0x7FFFFFFF), IMS_ERROR_DAMAGED},
        {"cut inside the sample data", Cut(Tiny().size() - 10), IMS_ERROR_DAMAGED},
        // The whole module, as a control.
        {"the fixture's module", Tiny(), 0},
    };
    for (const ModuleRow& row : rows) {
        SCOPED_TRACE(row.what);
        // An exact-size copy, so that a read past the module is caught.
        Bytes* bytes = new Bytes(row.bytes);
        ImsMemFile* file = ImsMemCreate();
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(ImsMemOpen(file, bytes->data(), bytes->size()), 1);
        ImsModule module{};
        EXPECT_EQ(ImsLoadXm(&module, file), row.result);
        EXPECT_EQ(module.module != nullptr, row.result == 0);
        ImsFree(&module);
        ImsFree(&module);   // harmless on an empty record, as after a failed load
        EXPECT_EQ(ImsLiveModules(), 0);
        ImsMemDestroy(file);
        delete bytes;
    }
}

struct ScriptRow {
    const char* what;
    std::string text;
    const char* error;   // the message's start: the line number, then what is wrong
};

// The whole literal, NUL bytes included.
template <size_t N>
std::string WithNul(const char (&text)[N]) {
    return std::string(text, N - 1);
}

TEST(ScriptTable, EachBrokenScriptStopsWithItsLine) {
    const ScriptRow rows[] = {
        {"unknown command", "wait 1\nfrobnicate\n", "script:2: unknown command"},
        {"wait of zero refreshes", "wait 0", "script:1: wait:"},
        {"wait without a count", "wait", "script:1: wait: expected 1 argument"},
        {"wait with two counts", "wait 1 2", "script:1: wait: expected 1 argument"},
        {"count with trailing letters", "wait 3x", "script:1: wait:"},
        {"count beyond any integer", "wait 99999999999999999999999", "script:1: wait:"},
        {"negative sleep", "sleep -1", "script:1: sleep:"},
        {"mouse with one coordinate", "mouse 10", "script:1: mouse: expected 2 arguments"},
        {"mouse far outside 16 bits", "mouse 100000 5", "script:1: mouse:"},
        {"key of an unknown name", "key Escape", "script:1: key: unknown key 'Escape'"},
        {"key without names", "# start\n\nkey", "script:3: key:"},
        {"click of an unknown button", "click both", "script:1: click: unknown button"},
        {"shot without a path", "shot   # nothing", "script:1: shot: expected a file path"},
        // A NUL would end a name or a number on its way to the host: "wait 1\0junk" would wait 1.
        {"NUL inside a command", WithNul("wa\0it 1"), "script:1: the line holds a NUL byte"},
        {"NUL after a count", WithNul("wait 1\nwait 1\0junk"), "script:2: the line holds a NUL byte"},
        {"NUL inside a path", WithNul("shot a\0b.png"), "script:1: the line holds a NUL byte"},
        {"NUL inside a comment", WithNul("wait 1 # a\0b"), "script:1: the line holds a NUL byte"},
    };
    for (const ScriptRow& row : rows) {
        SCOPED_TRACE(row.what);
        machine::Script script;
        std::string error;
        EXPECT_FALSE(machine::ParseScript(row.text, &script, &error));
        EXPECT_EQ(error.rfind(row.error, 0), 0u) << error;
    }
}

}  // namespace
}  // namespace malformed
