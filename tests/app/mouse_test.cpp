// SPDX-License-Identifier: GPL-2.0-or-later
// CMouse against the machine's int 33h driver: set-up values, positions and press edges.
#include <gtest/gtest.h>

#include "app/mouse.h"
#include "machine/machine.h"

#include "mouse_driver.h"

namespace {

class MouseTest : public ::testing::Test {
protected:
    void PowerOn(bool mouse = true) {
        MachineConfig config;
        config.display = DisplayKind::Headless;
        config.mouse = mouse;
        MachinePowerOn(config);
        powered_ = true;
    }
    void TearDown() override {
        if (powered_) MachinePowerOff();
    }
    bool powered_ = false;
};

TEST_F(MouseTest, InitSetsTheFieldsAndTheDriverPointerApart) {
    PowerOn();
    CMouse mouse;
    ASSERT_EQ(mouse.Init(), 1);
    EXPECT_EQ(mouse.x, 150);
    EXPECT_EQ(mouse.y, 150);
    EXPECT_EQ(mouse.leftClick + mouse.leftDown + mouse.rightClick + mouse.rightDown, 0);
    // The first poll replaces the fields with the driver's pointer.
    mouse.Poll();
    EXPECT_EQ(mouse.x, 250);
    EXPECT_EQ(mouse.y, 250);
    EXPECT_EQ(mouse.leftClick, 0);
}

TEST_F(MouseTest, PositionsStayInsideTheSetRange) {
    PowerOn();
    CMouse mouse;
    ASSERT_EQ(mouse.Init(), 1);
    struct Case {
        int hostX, hostY, x, y;
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{618, 463, 618, 463}, Case{639, 479, 618, 463},
                          Case{-5, -9, 0, 0}, Case{300, 200, 300, 200}}) {
        machine::MouseHostMove(c.hostX, c.hostY);
        mouse.Poll();
        EXPECT_EQ(mouse.x, c.x) << c.hostX;
        EXPECT_EQ(mouse.y, c.y) << c.hostY;
    }
}

// Each row: the buttons held at this poll, and the click fields it must give.
TEST_F(MouseTest, ClicksAreThePollsThatFirstSeeAButtonDown) {
    PowerOn();
    CMouse mouse;
    ASSERT_EQ(mouse.Init(), 1);
    struct Poll {
        bool left, right, middle;
        int leftClick, rightClick;
    };
    const Poll polls[] = {
        {true, false, false, 1, 0},  {true, false, false, 0, 0}, {true, true, false, 0, 1},
        {true, true, false, 0, 0},   {false, true, false, 0, 0}, {true, false, false, 1, 0},
        {false, false, true, 0, 0},  {false, false, false, 0, 0}, {true, true, false, 1, 1},
    };
    bool left = false, right = false, middle = false;
    int i = 0;
    for (const Poll& p : polls) {
        if (p.left != left) machine::MouseHostButton(machine::kButtonLeft, left = p.left);
        if (p.right != right) machine::MouseHostButton(machine::kButtonRight, right = p.right);
        if (p.middle != middle) machine::MouseHostButton(machine::kButtonMiddle, middle = p.middle);
        mouse.Poll();
        EXPECT_EQ(mouse.leftClick, p.leftClick) << "poll " << i;
        EXPECT_EQ(mouse.rightClick, p.rightClick) << "poll " << i;
        EXPECT_EQ(mouse.leftDown, p.left ? 1 : 0) << "poll " << i;
        EXPECT_EQ(mouse.rightDown, p.right ? 1 : 0) << "poll " << i;
        ++i;
    }
}

// The driver plays back a press and release that both fall between two polls: the first poll
// sees the button go down, the next sees it up, so a quick tap clicks once.
TEST_F(MouseTest, PressAndReleaseBetweenPollsClicksOnce) {
    PowerOn();
    CMouse mouse;
    ASSERT_EQ(mouse.Init(), 1);
    mouse.Poll();
    machine::MouseHostButton(machine::kButtonLeft, true);
    machine::MouseHostButton(machine::kButtonLeft, false);
    const int clicks[] = {1, 0, 0}, downs[] = {1, 0, 0};
    for (int i = 0; i < 3; ++i) {
        mouse.Poll();
        EXPECT_EQ(mouse.leftClick, clicks[i]) << "poll " << i;
        EXPECT_EQ(mouse.leftDown, downs[i]) << "poll " << i;
    }
}

// Reinit puts the fields back to (150, 150) and drops this poll's clicks, but a button still
// held does not click again.
TEST_F(MouseTest, ReinitKeepsAHeldButtonHeld) {
    PowerOn();
    CMouse mouse;
    ASSERT_EQ(mouse.Init(), 1);
    machine::MouseHostMove(40, 50);
    machine::MouseHostButton(machine::kButtonLeft, true);
    mouse.Poll();
    ASSERT_EQ(mouse.leftClick, 1);
    mouse.Reinit();
    EXPECT_EQ(mouse.x, 150);
    EXPECT_EQ(mouse.y, 150);
    EXPECT_EQ(mouse.leftClick, 0);
    EXPECT_EQ(mouse.leftDown, 1);
    mouse.Poll();
    EXPECT_EQ(mouse.leftClick, 0);
}

TEST_F(MouseTest, NoDriverPrintsTheMessageAndFails) {
    PowerOn(false);
    CMouse mouse;
    testing::internal::CaptureStdout();
    int result = mouse.Init();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
    EXPECT_NE(out.find(" * Mouse not found... fatal error!\n"), std::string::npos) << out;
}

}  // namespace
