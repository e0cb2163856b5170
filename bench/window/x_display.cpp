// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/window/x_display.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The DAMAGE extension by hand (its client library is not installed everywhere): QueryVersion
// and Create, then one DamageNotify per rectangle drawn; the last of an operation has bit 7 of
// `level` clear.
xcb_extension_t g_damage = {"DAMAGE", 0};
constexpr uint8_t kDamageQueryVersion = 0, kDamageCreate = 1, kReportRawRectangles = 0;

// The fields lie in wire order with no padding, 12 bytes here, so the struct can be sent as it
// stands. The opcodes and the length stay zero in the callers because xcb fills them in as it
// sends.
struct DamageQueryVersion {
    uint8_t majorOpcode, minorOpcode;
    uint16_t length;
    uint32_t clientMajor, clientMinor;
};
struct DamageCreate {
    uint8_t majorOpcode, minorOpcode;
    uint16_t length;
    uint32_t damage, drawable;
    uint8_t level, pad[3];
};
// Overlays the 32 bytes of an event from xcb: 4 of header, 12 of ids and time, 16 for the two
// rectangles.
struct DamageNotify {
    uint8_t responseType, level;
    uint16_t sequence;
    uint32_t drawable, damage, timestamp;
    int16_t area[4], geometry[4];
};

// Returns the sequence number to wait on with xcb_wait_for_reply. A checked request hands its
// error to that wait; the error of a void one arrives among the events.
unsigned Send(xcb_connection_t* c, void* request, size_t bytes, uint8_t opcode, bool isVoid) {
    xcb_protocol_request_t info = {2, &g_damage, opcode, uint8_t(isVoid)};
    // xcb_send_request uses the two slots before the vector it is given for itself, so the data
    // starts at parts[2].
    iovec parts[4];
    parts[2].iov_base = request;
    parts[2].iov_len = bytes;
    parts[3].iov_base = nullptr;
    // Pads the request to a multiple of 4 bytes: 12 bytes need 0 more, 13 would need 3.
    parts[3].iov_len = -bytes & 3;
    return xcb_send_request(c, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &info);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

}  // namespace

// Every early return leaves connection_ null, which is what Ok() tests and what the public calls
// check before they talk to the server.
XDisplay::XDisplay() {
    int ready[2];
    if (pipe(ready) != 0) return;
    server_ = std::make_unique<HostProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1920x1080x24",
                                 "-br", "-nolisten", "tcp", "-noreset"},
        ".", std::vector<std::string>{});
    // With this end closed, an Xvfb that dies before it writes its number ends the read at once
    // instead of after the poll's 10 seconds.
    close(ready[1]);
    std::string number;
    // Xvfb writes its display number and a newline once it is ready: "5\n" becomes ":5". The 10
    // seconds apply to each byte.
    pollfd p{ready[0], POLLIN, 0};
    char ch;
    while (poll(&p, 1, 10000) == 1 && read(ready[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(ready[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    xcb_connection_t* c = xcb_connect(name_.c_str(), nullptr);
    // xcb_connect returns an object even when it fails, and that object must be released too.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    // The reply belongs to the connection's cache and must not be freed.
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &g_damage);
    if (!damage || !damage->present) {
        xcb_disconnect(c);
        return;
    }
    DamageQueryVersion query{0, 0, 0, 1, 1};
    // The server refuses other DAMAGE requests until a client has asked for the version, so this
    // must come before WatchFrames. The answer itself is not needed.
    std::free(xcb_wait_for_reply(c, Send(c, &query, sizeof query, kDamageQueryVersion, false), nullptr));
    damageEvent_ = damage->first_event;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    connection_ = c;
}

// The body runs before the members are destroyed, so the connection closes while server_ still
// exists.
XDisplay::~XDisplay() {
    if (connection_) xcb_disconnect(connection_);
}

bool XDisplay::Mapped(uint32_t window) {
    auto* a = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    // Viewable means that the window and all its ancestors are mapped. A window destroyed since it
    // was listed gives no reply and counts as unmapped.
    bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return mapped;
}

uint32_t XDisplay::FindWindow(pid_t pid, bool anyClient, double seconds) {
    if (!connection_) return 0;
    const xcb_atom_t pidAtom = Atom(connection_, "_NET_WM_PID");
    const double end = MonotonicSeconds() + seconds;
    // The test is at the end, so even a wait of 0 seconds looks once.
    do {
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        std::vector<xcb_window_t> windows;
        if (tree) windows.assign(xcb_query_tree_children(tree), xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
        std::free(tree);
        for (xcb_window_t w : windows) {
            if (!Mapped(w)) continue;
            if (anyClient) return w;
            auto* prop = xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            // A missing property, or one of another type, has a value of length 0 and fails the
            // length test before the value is read.
            bool his = prop && xcb_get_property_value_length(prop) == 4 &&
                       *static_cast<uint32_t*>(xcb_get_property_value(prop)) == uint32_t(pid);
            std::free(prop);
            if (his) return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (MonotonicSeconds() < end);
    return 0;
}

uint32_t XDisplay::WindowOf(pid_t pid, double seconds) { return FindWindow(pid, false, seconds); }

uint32_t XDisplay::AnyWindow(double seconds) { return FindWindow(0, true, seconds); }

uint32_t XDisplay::ScreenPixel(int x, int y) {
    if (!connection_) return 0;
    auto* image = xcb_get_image_reply(
        connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(x), int16_t(y), 1, 1, ~0u),
        nullptr);
    uint32_t pixel = 0;
    // A point outside the screen gives no image, so the result is 0, the same as black.
    if (image && xcb_get_image_data_length(image) >= 4) std::memcpy(&pixel, xcb_get_image_data(image), 4);
    std::free(image);
    return pixel & 0xFFFFFF;
}

bool XDisplay::WatchFrames(uint32_t window) {
    if (!connection_ || !window) return false;
    DamageCreate create{0, 0, 0, xcb_generate_id(connection_), window, kReportRawRectangles, {0, 0, 0}};
    Send(connection_, &create, sizeof create, kDamageCreate, true);
    xcb_flush(connection_);
    // Throws away what was counted before, so the next TakeFrames starts from here.
    TakeFrames();
    return true;
}

int64_t XDisplay::TakeFrames() {
    if (!connection_) return 0;
    // The server answers one client's requests in order, so after this round trip the events of
    // earlier drawing are already here to be polled.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));   // the server caught up
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
        // An operation of three rectangles arrives with bit 7 set, set, clear and adds one. The
        // mask on the type removes the flag of events sent by clients.
        if ((e->response_type & 0x7F) == damageEvent_ && !(reinterpret_cast<DamageNotify*>(e)->level & 0x80)) ++frames_;
        std::free(e);
    }
    int64_t frames = frames_;
    frames_ = 0;
    return frames;
}

void XDisplay::MovePointer(uint32_t window, int x, int y) {
    if (!connection_) return;
    // No source window makes the move unconditional, and the flush is needed because no reply is
    // awaited.
    xcb_warp_pointer(connection_, XCB_NONE, window, 0, 0, 0, 0, int16_t(x), int16_t(y));
    xcb_flush(connection_);
}
