// Presses and releases Escape on KWin's seat through its fake-input
// protocol, which KWin offers where wtype's virtual keyboard is not:
//   kwin_key Escape
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "fake-input-client-protocol.h"

namespace {

// Finds KWin's fake input among the compositor's globals, then sends one press and one release
// through it. The registry callback leaves the bound object here for main, which reads it after
// the first roundtrip; null then means it was not offered.
org_kde_kwin_fake_input* fake = nullptr;

void on_global(void*, wl_registry* reg, uint32_t name, const char* iface,
               uint32_t version) {
  // Key requests came with version 4 of the protocol, so an older offer is passed over.
  if (std::strcmp(iface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    fake = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(reg, name, &org_kde_kwin_fake_input_interface, 4));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kListener = {on_global, on_global_remove};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "Escape") != 0) {
    std::fprintf(stderr, "usage: kwin_key Escape\n");
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "kwin_key: wl_display_connect: no Wayland display\n");
    return 1;
  }
  wl_registry* reg = wl_display_get_registry(display);
  wl_registry_add_listener(reg, &kListener, nullptr);
  // Globals are announced as events, and on_global runs only while this call dispatches them.
  wl_display_roundtrip(display);
  if (!fake) {
    std::fprintf(stderr,
                 "kwin_key: the compositor offers no org_kde_kwin_fake_input 4\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fake, "korpane tests", "a key for the demo");
  org_kde_kwin_fake_input_keyboard_key(fake, KEY_ESC, WL_KEYBOARD_KEY_STATE_PRESSED);
  org_kde_kwin_fake_input_keyboard_key(fake, KEY_ESC, WL_KEYBOARD_KEY_STATE_RELEASED);
  // Requests wait in a client-side buffer: this sends them and waits until KWin has handled them,
  // before the disconnect.
  int rc = wl_display_roundtrip(display) < 0 ? 1 : 0;
  wl_display_disconnect(display);
  return rc;
}
