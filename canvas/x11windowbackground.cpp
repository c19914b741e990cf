/*
 * Sets the background pixel of an X window over a short-lived connection, opened and closed within
 * the one call. The colour is turned into a pixel value through the masks of the window's own
 * visual, so that visual is looked up first. Each request is checked before the next step, and a
 * failure at any point ends in false.
 */
#include "canvas/x11windowbackground.h"

#include <QGuiApplication>

#include <cstdlib>

#include <xcb/xcb.h>

namespace {

// One 0–255 channel placed in a visual's mask.
uint32_t channelBits(uint32_t mask, int value)
{
    // An empty mask has to leave here: the loop below would never find a set bit.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1U) == 0)
        ++shift;
    const uint32_t top = mask >> shift;
    // Scales with rounding: for mask 0xF800 and value 128, shift is 11 and top is 31, so (3968 +
    // 127) / 255 gives 16, placed as 0x8000.
    return ((static_cast<uint32_t>(value) * top + 127U) / 255U) << shift;
}

// The result points into the connection's setup data, so it must not be used after the disconnect.
const xcb_visualtype_t* visualOf(xcb_connection_t* connection, xcb_visualid_t id)
{
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem;
         xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == id)
                    return visuals.data;
            }
        }
    }
    return nullptr;
}

}

bool X11WindowBackground::set(WId window, const QColor& colour, Fill fill)
{
    if (window == 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    // A connection of our own: window ids are the server's, whoever asks. Its errors come back
    // as replies, never to a process-wide handler.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even when it fails, and that object still has to be
        // released.
        xcb_disconnect(connection);
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window);
    bool done = false;
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
    const xcb_visualtype_t* visual = attributes ? visualOf(connection, attributes->visual) : nullptr;
    // In a true colour visual the masks alone define the pixel; other classes go through a colour
    // map and are left untouched.
    if (visual && visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
        const uint32_t pixel = channelBits(visual->red_mask, colour.red())
                               | channelBits(visual->green_mask, colour.green())
                               | channelBits(visual->blue_mask, colour.blue());
        xcb_void_cookie_t changed = xcb_change_window_attributes_checked(connection, id, XCB_CW_BACK_PIXEL, &pixel);
        xcb_generic_error_t* error = xcb_request_check(connection, changed);
        // On the server before the caller goes on: its next request may show the window.
        if (!error && fill == Now)
            error = xcb_request_check(connection, xcb_clear_area_checked(connection, 0, id, 0, 0, 0, 0));
        done = !error;
        std::free(error);
    }
    std::free(attributes);
    xcb_disconnect(connection);
    return done;
}
