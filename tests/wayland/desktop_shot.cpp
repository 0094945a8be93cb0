// Screenshots through a desktop's own D-Bus interfaces, run as the
// session's user inside its bus:
//   desktop_shot kwin OUT.ppm   KWin's ScreenShot2, the whole workspace
//   desktop_shot mutter-cast    a ScreenCast of mutter's primary monitor:
//                               prints the PipeWire node's id, then keeps
//                               the cast until standard input closes
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int fail(const char* what, GError* e) {
  std::fprintf(stderr, "desktop_shot: %s: %s\n", what, e ? e->message : "no reply");
  if (e) g_error_free(e);
  return 1;
}

uint32_t uint_of(GVariant* dict, const char* key) {
  uint32_t v = 0;
  g_variant_lookup(dict, key, "u", &v);
  return v;
}

// KWin writes the picture into a pipe we hand it, as raw 32-bit pixels
// (QImage's ARGB32, blue first in memory), and answers with its size.
int kwin_shot(GDBusConnection* bus, const char* out) {
  int fds[2];
  if (pipe(fds) != 0) return fail("pipe", nullptr);
  std::vector<char> data;
  // Read while KWin writes: a whole 1920 x 1080 picture fills a pipe many times.
  std::thread reader([&] {
    char buf[1 << 16];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
      data.insert(data.end(), buf, buf + n);
  });
  GUnixFDList* list = g_unix_fd_list_new_from_array(&fds[1], 1);  // takes fds[1]
  GError* e = nullptr;
  GVariant* r = g_dbus_connection_call_with_unix_fd_list_sync(
      bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
      "CaptureWorkspace", g_variant_new("(@a{sv}h)", g_variant_new("a{sv}", nullptr), 0),
      G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, 10000, list, nullptr, nullptr,
      &e);
  g_object_unref(list);  // closes our copy of the write end
  reader.join();
  if (!r) return fail("org.kde.KWin.ScreenShot2.CaptureWorkspace", e);
  GVariant* info = g_variant_get_child_value(r, 0);
  uint32_t w = uint_of(info, "width"), h = uint_of(info, "height");
  uint32_t stride = uint_of(info, "stride");
  g_variant_unref(info);
  g_variant_unref(r);
  if (w == 0 || h == 0 || data.size() < size_t(stride) * h || stride < w * 4)
    return fail("KWin's picture is short of its size", nullptr);
  FILE* f = std::fopen(out, "wb");
  if (!f) return fail(out, nullptr);
  std::fprintf(f, "P6\n%u %u\n255\n", w, h);
  std::vector<unsigned char> row(size_t(w) * 3);
  for (uint32_t y = 0; y < h; ++y) {
    const unsigned char* p =
        reinterpret_cast<unsigned char*>(data.data()) + size_t(y) * stride;
    for (uint32_t x = 0; x < w; ++x) {
      row[x * 3] = p[x * 4 + 2];
      row[x * 3 + 1] = p[x * 4 + 1];
      row[x * 3 + 2] = p[x * 4];
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0 ? 0 : fail(out, nullptr);
}

GVariant* call(GDBusConnection* bus, const char* path, const char* iface,
               const char* method, GVariant* args, const GVariantType* reply,
               GError** e) {
  return g_dbus_connection_call_sync(bus, "org.gnome.Mutter.ScreenCast", path, iface,
                                     method, args, reply, G_DBUS_CALL_FLAGS_NONE, 10000,
                                     nullptr, e);
}

void on_stream(GDBusConnection*, const char*, const char*, const char*, const char*,
               GVariant* args, gpointer node) {
  g_variant_get(args, "(u)", static_cast<uint32_t*>(node));
}

// The cast lives as long as this connection does: the process stays until
// the test closes its standard input.
int mutter_cast(GDBusConnection* bus) {
  const char* sc = "org.gnome.Mutter.ScreenCast";
  GError* e = nullptr;
  // mutter may take its name on the bus after XWayland is up: asked again
  // for up to 20 s.
  GVariant* r = nullptr;
  for (int i = 0; i < 200 && !r; ++i) {
    if (e) g_clear_error(&e), g_usleep(100000);
    r = call(bus, "/org/gnome/Mutter/ScreenCast", sc, "CreateSession",
             g_variant_new("(@a{sv})", g_variant_new("a{sv}", nullptr)),
             G_VARIANT_TYPE("(o)"), &e);
  }
  if (!r) return fail("ScreenCast.CreateSession", e);
  std::string session = g_variant_get_string(g_variant_get_child_value(r, 0), nullptr);
  // "" names the primary monitor; the pointer drawn in, as a viewer sees it.
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&props, "{sv}", "cursor-mode", g_variant_new_uint32(1));
  r = call(bus, session.c_str(), "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
           g_variant_new("(sa{sv})", "", &props), G_VARIANT_TYPE("(o)"), &e);
  if (!r) return fail("ScreenCast.Session.RecordMonitor", e);
  std::string stream = g_variant_get_string(g_variant_get_child_value(r, 0), nullptr);
  uint32_t node = 0;
  g_dbus_connection_signal_subscribe(bus, nullptr, "org.gnome.Mutter.ScreenCast.Stream",
                                     "PipeWireStreamAdded", stream.c_str(), nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_stream, &node, nullptr);
  r = call(bus, session.c_str(), "org.gnome.Mutter.ScreenCast.Session", "Start",
           g_variant_new("()"), nullptr, &e);
  if (!r) return fail("ScreenCast.Session.Start", e);
  for (int i = 0; i < 1000 && node == 0; ++i)
    g_main_context_iteration(nullptr, FALSE), g_usleep(10000);
  if (node == 0) return fail("no PipeWire stream within 10 s", nullptr);
  std::printf("%u\n", node);
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  GError* e = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
  if (!bus) return fail("the session bus", e);
  if (argc == 3 && std::strcmp(argv[1], "kwin") == 0) return kwin_shot(bus, argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "mutter-cast") == 0) return mutter_cast(bus);
  std::fprintf(stderr, "usage: desktop_shot kwin OUT.ppm | desktop_shot mutter-cast\n");
  return 2;
}
