#include "window/qt/display_choice.h"

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QList>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace orvane {
namespace {

bool own_caption = false;

// What the environment held before choose_display() set a variable, to give it back.
struct Saved {
  const char* name;
  bool was_set = false;
  QByteArray value = {};
  bool changed = false;
};
Saved saved[] = {{"QT_QPA_PLATFORM"}, {"QT_WAYLAND_DISABLE_WINDOWDECORATION"}};

void set_for_qt(const char* name, const QByteArray& value) {
  for (Saved& s : saved) {
    if (std::strcmp(s.name, name) != 0 || s.changed) continue;
    s.was_set = qEnvironmentVariableIsSet(name);
    s.value = qgetenv(name);
    s.changed = true;
  }
  qputenv(name, value);
}

struct WaylandDisconnect {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
using WaylandConnection = std::unique_ptr<wl_display, WaylandDisconnect>;

struct RegistryDestroy {
  void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};

struct XcbDisconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// What one round trip of the registry tells about the compositor.
struct Compositor {
  bool reachable = false;
  bool decorates = false;
};

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
    static_cast<Compositor*>(data)->decorates = true;
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {on_global, on_global_remove};

// Connects to the compositor WAYLAND_DISPLAY names, reads its globals, and leaves again.
Compositor probe_wayland() {
  Compositor compositor;
  if (!env_set("WAYLAND_DISPLAY")) return compositor;
  const WaylandConnection display(wl_display_connect(nullptr));
  if (!display) return compositor;
  const std::unique_ptr<wl_registry, RegistryDestroy> registry(
      wl_display_get_registry(display.get()));
  if (!registry) return compositor;
  wl_registry_add_listener(registry.get(), &kRegistryListener, &compositor);
  compositor.reachable = wl_display_roundtrip(display.get()) >= 0;
  return compositor;
}

// The connection that found the X server reachable, held until Qt has its own: an X server with
// no other client (Xvfb, as the tests run it) resets when its last client leaves, and Qt's
// connection made during the reset would fail.
std::unique_ptr<xcb_connection_t, XcbDisconnect> x_probe;

bool x_server_reachable() {
  if (!env_set("DISPLAY")) return false;
  std::unique_ptr<xcb_connection_t, XcbDisconnect> connection(xcb_connect(nullptr, nullptr));
  if (!connection || xcb_connection_has_error(connection.get()) != 0) return false;
  x_probe = std::move(connection);
  return true;
}

// Qt's Wayland platform plugin, where Qt looks for its platform plugins.
bool qt_wayland_installed() {
  QStringList roots = {QLibraryInfo::path(QLibraryInfo::PluginsPath)};
  if (env_set("QT_PLUGIN_PATH"))
    roots += QString::fromLocal8Bit(std::getenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'));
  for (const QString& root : roots) {
    if (root.isEmpty()) continue;
    const QDir platforms(root + QStringLiteral("/platforms"));
    if (!platforms.entryList({QStringLiteral("libqwayland-*.so")}, QDir::Files).isEmpty())
      return true;
  }
  return false;
}

DisplayChoice on_wayland(const Compositor& compositor) {
  // Qt's title bar always has a minimise and a maximise box; the window keeps to a close box.
  set_for_qt("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
  return {DisplayChoice::Path::wayland, compositor.decorates, {}};
}

}  // namespace

DisplayChoice choose_display() {
  // The platforms to try, in order, each perhaps with options ("wayland;xcb", "xcb:x=y").
  const QByteArray named = qgetenv("QT_QPA_PLATFORM");
  const QList<QByteArray> platforms =
      named.isEmpty() ? QList<QByteArray>{"wayland", "xcb"} : named.split(';');
  Compositor compositor;
  bool compositor_probed = false;
  bool plugin_missing = false;
  for (const QByteArray& platform : platforms) {
    const QByteArray name = platform.split(':').first();
    if (name.startsWith("wayland")) {
      if (!compositor_probed) compositor = probe_wayland();
      compositor_probed = true;
      if (!compositor.reachable) continue;
      if (!qt_wayland_installed()) {
        plugin_missing = true;
        continue;
      }
      set_for_qt("QT_QPA_PLATFORM", platform);
      return on_wayland(compositor);
    }
    if (name == "xcb") {
      if (!x_server_reachable()) continue;
      set_for_qt("QT_QPA_PLATFORM", platform);
      return {DisplayChoice::Path::x11, false, {}};
    }
    // Anything else (offscreen, vnc, eglfs...) is the user's to name and Qt's to try.
    return {DisplayChoice::Path::other, false, {}};
  }
  std::string why = "could not connect to display";
  if (plugin_missing)
    why +=
        " (a Wayland compositor answers, but Qt's Wayland platform, qt6-wayland, is not "
        "installed, and no X server is reachable)";
  return {DisplayChoice::Path::none, false, why};
}

void restore_environment() {
  x_probe.reset();
  for (Saved& s : saved) {
    if (!s.changed) continue;
    if (s.was_set)
      qputenv(s.name, s.value);
    else
      qunsetenv(s.name);
    s.changed = false;
  }
}

void remember_display_choice(const DisplayChoice& choice) {
  own_caption = choice.path == DisplayChoice::Path::wayland && !choice.compositor_decorates;
}

bool window_draws_own_caption() {
  return own_caption;
}

}  // namespace orvane
