// The desktop program with a probe for its tests and benchmarks: the same
// program, plus a local socket (named by QS_PROBE_SOCKET) on which a test
// sends one JSON request a line and reads one JSON answer a line:
//   {"id":1,"op":"eval","js":"return document.title"}  → the value
//   {"id":2,"op":"window"}                              → title, size, position, screen
//   {"id":3,"op":"resize","width":500,"height":400}     → the size the window took
//   {"id":4,"op":"snapshot","path":"/tmp/shot.png"}     → the visible page as PNG
//   {"id":5,"op":"close"}                               → closes the window, as its user would
// Only the running instance opens the socket; later starts never do.
#include <cstdlib>
#include <string>

#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "host_core.h"
#include "shell.h"

namespace {

GtkWindow* g_window = nullptr;
WebKitWebView* g_view = nullptr;
JSCContext* g_json = nullptr;

struct Connection {
  GSocketConnection* socket;
  GDataInputStream* in;
};

void send(Connection* c, const std::string& line) {
  std::string text = line + "\n";
  g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(c->socket)), text.data(), text.size(), nullptr,
                            nullptr, nullptr);
}

std::string ok(double id, const std::string& value_json) {
  return "{\"id\":" + std::to_string(static_cast<long long>(id)) + ",\"ok\":true,\"value\":" + value_json + "}";
}

std::string failed(double id, const std::string& message) {
  return "{\"id\":" + std::to_string(static_cast<long long>(id)) + ",\"ok\":false,\"error\":" + qs::host::json_string(message) + "}";
}

std::string window_state() {
  gint w = 0, h = 0, x = 0, y = 0;
  gtk_window_get_size(g_window, &w, &h);
  gtk_window_get_position(g_window, &x, &y);
  GdkRectangle screen{};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(g_window));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &screen);
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  GdkPixbuf* icon = gtk_window_get_icon(g_window);
  return std::string("{\"title\":") + qs::host::json_string(gtk_window_get_title(g_window)) + ",\"width\":" + std::to_string(w) +
         ",\"height\":" + std::to_string(h) + ",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
         ",\"screen\":{\"width\":" + std::to_string(screen.width) + ",\"height\":" + std::to_string(screen.height) +
         "},\"dark\":" + (dark ? "true" : "false") + ",\"icon\":" +
         (icon ? std::to_string(gdk_pixbuf_get_width(icon)) : std::string("0")) + ",\"visible\":" +
         (gtk_widget_get_visible(GTK_WIDGET(g_window)) ? "true" : "false") + "}";
}

void read_next(Connection* c);

void handle(Connection* c, const char* line) {
  g_autoptr(JSCValue) request = jsc_value_new_from_json(g_json, line);
  if (request == nullptr || !jsc_value_is_object(request)) {
    send(c, failed(0, "not a JSON object"));
    return;
  }
  auto property = [&](const char* name) { return jsc_value_object_get_property(request, name); };
  g_autoptr(JSCValue) id_value = property("id");
  const double id = jsc_value_is_number(id_value) ? jsc_value_to_double(id_value) : 0;
  g_autoptr(JSCValue) op_value = property("op");
  g_autofree char* op = jsc_value_to_string(op_value);
  const std::string o = op ? op : "";
  if (o == "eval") {
    g_autoptr(JSCValue) js = property("js");
    g_autofree char* body = jsc_value_to_string(js);
    struct Pending {
      Connection* c;
      double id;
    };
    webkit_web_view_call_async_javascript_function(
        g_view, body, -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
          if (value == nullptr) {
            send(p->c, failed(p->id, error ? error->message : "failed"));
            g_clear_error(&error);
          } else {
            g_autofree char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
            send(p->c, ok(p->id, json ? json : "null"));
            g_object_unref(value);
          }
          delete p;
        },
        new Pending{c, id});
  } else if (o == "close") {
    send(c, ok(id, "true"));
    gtk_window_close(g_window);
  } else if (o == "window") {
    send(c, ok(id, window_state()));
  } else if (o == "resize") {
    g_autoptr(JSCValue) w = property("width");
    g_autoptr(JSCValue) h = property("height");
    gtk_window_resize(g_window, jsc_value_to_int32(w), jsc_value_to_int32(h));
    struct Pending {
      Connection* c;
      double id;
    };
    g_timeout_add(400, +[](gpointer data) -> gboolean {
      auto* p = static_cast<Pending*>(data);
      send(p->c, ok(p->id, window_state()));
      delete p;
      return G_SOURCE_REMOVE;
    }, new Pending{c, id});
  } else if (o == "snapshot") {
    g_autoptr(JSCValue) path_value = property("path");
    struct Pending {
      Connection* c;
      double id;
      std::string path;
    };
    g_autofree char* path = jsc_value_to_string(path_value);
    webkit_web_view_get_snapshot(
        g_view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          if (surface != nullptr && cairo_surface_write_to_png(surface, p->path.c_str()) == CAIRO_STATUS_SUCCESS) {
            send(p->c, ok(p->id, "true"));
          } else {
            send(p->c, failed(p->id, "no snapshot"));
          }
          if (surface != nullptr) cairo_surface_destroy(surface);
          delete p;
        },
        new Pending{c, id, path ? path : ""});
  } else {
    send(c, failed(id, "unknown op " + o));
  }
}

void read_next(Connection* c) {
  g_data_input_stream_read_line_async(
      c->in, G_PRIORITY_DEFAULT, nullptr,
      +[](GObject* stream, GAsyncResult* result, gpointer data) {
        auto* conn = static_cast<Connection*>(data);
        gsize length = 0;
        g_autofree char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(stream), result, &length, nullptr);
        if (line == nullptr) {  // the test closed its end
          g_object_unref(conn->in);
          g_object_unref(conn->socket);
          delete conn;
          return;
        }
        handle(conn, line);
        read_next(conn);
      },
      c);
}

gboolean on_incoming(GSocketService*, GSocketConnection* socket, GObject*, gpointer) {
  auto* c = new Connection{G_SOCKET_CONNECTION(g_object_ref(socket)), nullptr};
  c->in = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket)));
  read_next(c);
  return TRUE;
}

// Violations of the page's content policy and uncaught errors, for the tests.
constexpr const char* kWatchScript = R"JS(
window.__qsProbe = { violations: [], errors: [] };
document.addEventListener("securitypolicyviolation", (e) => window.__qsProbe.violations.push(e.violatedDirective + " " + e.blockedURI));
window.addEventListener("error", (e) => window.__qsProbe.errors.push(String(e.message)));
window.addEventListener("unhandledrejection", (e) => window.__qsProbe.errors.push(String(e.reason)));
)JS";

}  // namespace

int main(int argc, char** argv) {
  qs::host::ShellHooks hooks;
  hooks.window_created = [](GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* content) {
    g_window = window;
    g_view = view;
    g_json = jsc_context_new();
    WebKitUserScript* watch = webkit_user_script_new(kWatchScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, watch);
    webkit_user_script_unref(watch);
    const char* path = std::getenv("QS_PROBE_SOCKET");
    if (path == nullptr || *path == '\0') return;
    g_unlink(path);
    GSocketService* service = g_socket_service_new();
    GSocketAddress* address = g_unix_socket_address_new(path);
    GError* error = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT,
                                       nullptr, nullptr, &error)) {
      g_printerr("probe: cannot listen on %s: %s\n", path, error->message);
      g_clear_error(&error);
    }
    g_object_unref(address);
    g_signal_connect(service, "incoming", G_CALLBACK(&on_incoming), nullptr);
    g_socket_service_start(service);
  };
  return qs::host::run(argc, argv, hooks);
}
