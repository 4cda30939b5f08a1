// The desktop program with a probe for its tests and benchmarks: the same
// program, plus a local socket (named by QS_PROBE_SOCKET) on which a test
// sends one JSON request a line and reads one JSON answer a line:
//   {"id":1,"op":"eval","js":"return document.title"}  → the value
//   {"id":2,"op":"window"}                              → title, size, position, screen
//   {"id":3,"op":"resize","width":500,"height":400}     → the size the window took
//   {"id":4,"op":"snapshot","path":"/tmp/shot.png"}     → the visible page as PNG ("view":"print":
//                                                         the newest print window's)
//   {"id":5,"op":"close"}                               → closes the window, as its user would
//   {"id":6,"op":"dialogs"}                             → the other windows shown: file dialogs with
//                                                         their action, name, folder and filters
//   {"id":7,"op":"answer-file","path":"/tmp/x.pdf"}     → accepts the file dialog with that path;
//                                                         answered once the dialog has closed
//   {"id":8,"op":"answer-file","cancel":true}           → cancels it, as its user would
//   {"id":9,"op":"screen","path":"/tmp/screen.png"}     → the whole screen as PNG
//   {"id":10,"op":"print-to","path":"/tmp/print.pdf"}   → the next print goes to that PDF file
//                                                         instead of the print dialog
//   {"id":11,"op":"prints"}                             → every print asked for: the view printed
//                                                         ("print" or "main"), its page's title and
//                                                         picture, where it went and how it went
//   {"id":12,"op":"eval","view":"print","js":"..."}     → runs in the newest print window's page
//   {"id":13,"op":"answer-print","cancel":true}         → cancels the print dialog
//   {"id":15,"op":"clipboard"}                          → the picture on the clipboard: its size, or null
//   {"id":14,"op":"refused"}                            → the navigations and windows refused so
//                                                         far: the view ("main" or "print") and address
// Only the running instance opens the socket; later starts never do.
#include <cstdlib>
#include <string>
#include <vector>

#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include "host_core.h"
#include "shell.h"

namespace {

// Runs the desktop program with hooks that remember its window and views, log its prints and
// refusals, and serve requests on a local socket. Each connection reads one line, passes it to
// handle, and then asks for the next. Work that ends later keeps its connection and id in a
// heap-allocated Pending and answers from a callback, so answers may come in another order than
// the requests and are matched by id. The globals are the shared state: they are filled by the
// hooks in main and used from main-loop callbacks without locks. The window hook has to run before
// any request is handled.
GtkWindow* g_window = nullptr;
// Also the yardstick for labels: a print or refusal from this view is "main", one from any other
// view is "print".
WebKitWebView* g_view = nullptr;
// A script context apart from the page's own, used to parse requests, so that parsing touches
// nothing in the page.
JSCContext* g_json = nullptr;

// The prints asked for, and where the next one goes.
struct PrintRecord {
  // An empty "to" means the print was left to the dialog. The outcome is "started" until a signal
  // of the print operation changes it.
  std::string view, to, outcome;
  // Held as finished JSON text, so it goes into the "prints" answer without quoting; the default
  // is the JSON null.
  std::string page = "null";  // what the printed view showed: its title and picture, once it could be asked
};
// Callbacks find their record by index, because growing the vector can move the records. Records
// are therefore only appended; erasing one would send later results to the wrong print.
std::vector<PrintRecord> g_prints;
// Serves a single print: the print hook clears it after use. Empty means the dialog.
std::string g_print_to;
// Null until the first print is requested, which is the case that "no print window" answers.
WebKitWebView* g_print_view = nullptr;
std::vector<std::pair<std::string, std::string>> g_refused;

// Holds one reference to each of its two objects. read_next releases them and deletes the
// connection when its input ends.
struct Connection {
  GSocketConnection* socket;
  GDataInputStream* in;
};

// Writes synchronously: the call returns when the whole line is out or the write has failed. The
// added newline is what ends an answer for the reader.
void send(Connection* c, const std::string& line) {
  std::string text = line + "\n";
  g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(c->socket)), text.data(), text.size(), nullptr,
                            nullptr, nullptr);
}

// The value must already be JSON, as it is inserted unchanged. The id is cast because
// std::to_string on the double 7 would give "7.000000" rather than "7".
std::string ok(double id, const std::string& value_json) {
  return "{\"id\":" + std::to_string(static_cast<long long>(id)) + ",\"ok\":true,\"value\":" + value_json + "}";
}

// Unlike the value in ok, the message is plain text and is quoted here.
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
  // A display need not have a primary monitor, so the first one stands in. With no monitor at all
  // the screen is reported as 0 by 0, from the zeroed rectangle.
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &screen);
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  // The window keeps ownership of the icon, so it is not released here. The answer gives its
  // width, or 0 when there is none.
  GdkPixbuf* icon = gtk_window_get_icon(g_window);
  return std::string("{\"title\":") + qs::host::json_string(gtk_window_get_title(g_window)) + ",\"width\":" + std::to_string(w) +
         ",\"height\":" + std::to_string(h) + ",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
         ",\"screen\":{\"width\":" + std::to_string(screen.width) + ",\"height\":" + std::to_string(screen.height) +
         "},\"dark\":" + (dark ? "true" : "false") + ",\"icon\":" +
         (icon ? std::to_string(gdk_pixbuf_get_width(icon)) : std::string("0")) + ",\"visible\":" +
         (gtk_widget_get_visible(GTK_WIDGET(g_window)) ? "true" : "false") + "}";
}

void read_next(Connection* c);

// The windows shown besides the window "main", newest last.
std::vector<GtkWindow*> other_windows() {
  std::vector<GtkWindow*> found;
  GList* all = gtk_window_list_toplevels();
  for (GList* w = all; w != nullptr; w = w->next) {
    auto* window = GTK_WINDOW(w->data);
    // The window type leaves out popups such as menus and tooltips, which the toolkit also lists
    // as toplevels.
    if (window != g_window && gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL) {
      found.push_back(window);
    }
  }
  // The list is the caller's but the windows in it are not, so only the links are freed.
  g_list_free(all);
  return found;
}

// Takes the name and patterns from the filter's serialized form: a name followed by an array of
// rules, each a kind number and a string.
std::string filter_json(GtkFileFilter* filter) {
  if (filter == nullptr) return "null";
  g_autoptr(GVariant) form = gtk_file_filter_to_gvariant(filter);
  const char* name = nullptr;
  GVariantIter* rules = nullptr;
  // The "&" makes the name a pointer into the variant, valid only while the variant lives. The
  // iterator is a new object and is freed below.
  g_variant_get(form, "(&sa(us))", &name, &rules);
  std::string patterns = "[";
  guint32 kind = 0;
  const char* rule = nullptr;
  while (g_variant_iter_next(rules, "(u&s)", &kind, &rule)) {
    if (kind != 0) continue;  // glob patterns only
    // The text starts as "[", so a length above 1 means an element is already there and a comma is
    // due. The other lists in this code use the same test.
    if (patterns.size() > 1) patterns += ",";
    patterns += qs::host::json_string(rule);
  }
  g_variant_iter_free(rules);
  return "{\"name\":" + qs::host::json_string(name ? name : "") + ",\"patterns\":" + patterns + "]}";
}

// Builds the object piece by piece: the shared members come first, then each branch adds its own,
// starting with a comma. The closing brace is added at the end, so a new branch must not close the
// object itself.
std::string window_json(GtkWindow* window) {
  const char* title = gtk_window_get_title(window);
  std::string out = "{\"title\":" + qs::host::json_string(title ? title : "") + ",\"modal\":" +
                    (gtk_window_get_modal(window) ? "true" : "false") + ",\"forMain\":" +
                    (gtk_window_get_transient_for(window) == g_window ? "true" : "false");
  if (GTK_IS_PRINT_UNIX_DIALOG(window)) {
    out += ",\"kind\":\"print\"";
  } else if (GTK_IS_FILE_CHOOSER(window)) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(window);
    const GtkFileChooserAction action = gtk_file_chooser_get_action(chooser);
    out += ",\"kind\":\"file\",\"action\":";
    out += action == GTK_FILE_CHOOSER_ACTION_SAVE ? "\"save\"" : action == GTK_FILE_CHOOSER_ACTION_OPEN ? "\"open\"" : "\"folder\"";
    // The typed name has a meaning only in a save dialog; for the other actions the name is
    // reported as null. The string is a copy that has to be freed.
    g_autofree char* name = action == GTK_FILE_CHOOSER_ACTION_SAVE ? gtk_file_chooser_get_current_name(chooser) : nullptr;
    out += ",\"name\":" + (name ? qs::host::json_string(name) : std::string("null"));
    out += ",\"multiple\":" + std::string(gtk_file_chooser_get_select_multiple(chooser) ? "true" : "false");
    out += ",\"overwriteConfirmation\":" + std::string(gtk_file_chooser_get_do_overwrite_confirmation(chooser) ? "true" : "false");
    std::string filters = "[";
    GSList* list = gtk_file_chooser_list_filters(chooser);
    for (GSList* f = list; f != nullptr; f = f->next) {
      if (filters.size() > 1) filters += ",";
      filters += filter_json(GTK_FILE_FILTER(f->data));
    }
    // Frees the list alone, since the filters in it still belong to the chooser.
    g_slist_free(list);
    out += ",\"filters\":" + filters + "],\"filter\":" + filter_json(gtk_file_chooser_get_filter(chooser));
  } else {
    out += ",\"kind\":\"window\"";
  }
  return out + "}";
}

// The file dialog shown, if any.
GtkFileChooser* shown_file_dialog() {
  for (GtkWindow* w : other_windows()) {
    // Both types are needed: callers use the result as a chooser and also cast it to a dialog to
    // send it a response.
    if (GTK_IS_FILE_CHOOSER(w) && GTK_IS_DIALOG(w)) return GTK_FILE_CHOOSER(w);
  }
  return nullptr;
}

// Parses one request and picks the branch by its "op". A branch answers at once or hands the
// connection and id to a callback that answers later, so returning from here does not mean the
// request is done.
void handle(Connection* c, const char* line) {
  g_autoptr(JSCValue) request = jsc_value_new_from_json(g_json, line);
  if (request == nullptr || !jsc_value_is_object(request)) {
    // Without an object there is no id to read, so the answer carries 0.
    send(c, failed(0, "not a JSON object"));
    return;
  }
  // A missing property comes back as a JavaScript undefined rather than a null pointer, which lets
  // the type checks below work on absent members too.
  auto property = [&](const char* name) { return jsc_value_object_get_property(request, name); };
  g_autoptr(JSCValue) id_value = property("id");
  const double id = jsc_value_is_number(id_value) ? jsc_value_to_double(id_value) : 0;
  g_autoptr(JSCValue) op_value = property("op");
  // A request without "op" yields the text "undefined" here and so ends in the unknown-op answer.
  g_autofree char* op = jsc_value_to_string(op_value);
  const std::string o = op ? op : "";
  if (o == "eval") {
    g_autoptr(JSCValue) js = property("js");
    g_autoptr(JSCValue) view_value = property("view");
    g_autofree char* view_name = jsc_value_is_string(view_value) ? jsc_value_to_string(view_value) : nullptr;
    // The main view is the default, and any view name other than "print" leaves it in place.
    WebKitWebView* target = g_view;
    if (view_name != nullptr && std::string(view_name) == "print") {
      if (g_print_view == nullptr) {
        send(c, failed(id, "no print window"));
        return;
      }
      target = g_print_view;
    }
    g_autofree char* body = jsc_value_to_string(js);
    // The callback has to be a plain function pointer and can capture nothing, so what it needs
    // travels in this heap object, which it deletes after answering.
    struct Pending {
      Connection* c;
      double id;
    };
    // The text runs as the body of an async function: it needs a "return" to give a value, and a
    // returned promise is awaited before the callback runs. The -1 says the text ends at its NUL.
    webkit_web_view_call_async_javascript_function(
        target, body, -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
          if (value == nullptr) {
            send(p->c, failed(p->id, error ? error->message : "failed"));
            g_clear_error(&error);
          } else {
            // An undefined result has no JSON form, so a script that returns nothing is answered
            // with null and still counts as a success.
            g_autofree char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
            send(p->c, ok(p->id, json ? json : "null"));
            g_object_unref(value);
          }
          delete p;
        },
        new Pending{c, id});
  } else if (o == "close") {
    // Answered before closing, because closing the window can end the program and the socket with
    // it.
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
    // A resize is only a request that the window system carries out later, perhaps with another
    // size. The state is read after 400 ms so that the answer holds the size the window really
    // has.
    g_timeout_add(400, +[](gpointer data) -> gboolean {
      auto* p = static_cast<Pending*>(data);
      send(p->c, ok(p->id, window_state()));
      delete p;
      return G_SOURCE_REMOVE;
    }, new Pending{c, id});
  } else if (o == "snapshot") {
    g_autoptr(JSCValue) path_value = property("path");
    g_autoptr(JSCValue) view_value = property("view");
    g_autofree char* view_name = jsc_value_is_string(view_value) ? jsc_value_to_string(view_value) : nullptr;
    WebKitWebView* target = view_name != nullptr && std::string(view_name) == "print" ? g_print_view : g_view;
    if (target == nullptr) {
      send(c, failed(id, "no print window"));
      return;
    }
    struct Pending {
      Connection* c;
      double id;
      // A copy, since the string taken from the request is freed when handle returns, before the
      // snapshot is ready.
      std::string path;
    };
    g_autofree char* path = jsc_value_to_string(path_value);
    webkit_web_view_get_snapshot(
        target, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* p = static_cast<Pending*>(data);
          cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          if (surface != nullptr && cairo_surface_write_to_png(surface, p->path.c_str()) == CAIRO_STATUS_SUCCESS) {
            send(p->c, ok(p->id, "true"));
          } else {
            send(p->c, failed(p->id, "no snapshot"));
          }
          // The surface belongs to the callback and is released whether or not the PNG could be
          // written.
          if (surface != nullptr) cairo_surface_destroy(surface);
          delete p;
        },
        new Pending{c, id, path ? path : ""});
  } else if (o == "dialogs") {
    std::string list = "[";
    for (GtkWindow* w : other_windows()) {
      if (list.size() > 1) list += ",";
      list += window_json(w);
    }
    send(c, ok(id, list + "]"));
  } else if (o == "answer-file") {
    GtkFileChooser* chooser = shown_file_dialog();
    if (chooser == nullptr) {
      send(c, failed(id, "no file dialog is shown"));
      return;
    }
    g_autoptr(JSCValue) cancel = property("cancel");
    // Only the JSON value true cancels; a number or a string falls through to the path.
    if (jsc_value_is_boolean(cancel) && jsc_value_to_boolean(cancel)) {
      send(c, ok(id, "true"));
      gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
      return;
    }
    g_autoptr(JSCValue) path_value = property("path");
    g_autofree char* path = jsc_value_to_string(path_value);
    // A save dialog takes the folder and the name apart, since the file may not exist yet:
    // "/tmp/x.pdf" becomes "/tmp" and "x.pdf".
    g_autofree char* folder = g_path_get_dirname(path);
    g_autofree char* base = g_path_get_basename(path);
    const bool saving = gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE;
    if (saving) {
      gtk_file_chooser_set_current_folder(chooser, folder);
      gtk_file_chooser_set_current_name(chooser, base);
    } else {
      // An open dialog picks a file that is already there, so it takes the whole path.
      gtk_file_chooser_select_filename(chooser, path);
    }
    // The dialog changes folder in steps of its own: it is accepted once it
    // names the path, and the answer goes out once it has closed.
    struct Pending {
      Connection* c;
      double id;
      GtkFileChooser* chooser;
      std::string path;
      int polls = 0;
      bool accepted = false;
    };
    // The extra reference keeps the chooser usable for the timer even when the program destroys
    // the dialog after its response. The timer drops it once the dialog is gone.
    g_object_ref(chooser);
    g_timeout_add(20, +[](gpointer data) -> gboolean {
      auto* p = static_cast<Pending*>(data);
      // Being hidden is the sign that the dialog has closed, so this is tested before the dialog
      // is asked for its file.
      if (!gtk_widget_get_visible(GTK_WIDGET(p->chooser))) {
        send(p->c, ok(p->id, "true"));
        g_object_unref(p->chooser);
        delete p;
        return G_SOURCE_REMOVE;
      }
      g_autofree char* named = gtk_file_chooser_get_filename(p->chooser);
      // Asked again now and then: the dialog may have been checking the
      // file when it was first asked.
      if (named != nullptr && p->path == named && (!p->accepted || ++p->polls % 25 == 0)) {
        p->accepted = true;
        gtk_dialog_response(GTK_DIALOG(p->chooser), GTK_RESPONSE_ACCEPT);
      }
      return G_SOURCE_CONTINUE;
    }, new Pending{c, id, chooser, path ? path : ""});
  } else if (o == "print-to") {
    g_autoptr(JSCValue) path_value = property("path");
    g_autofree char* path = jsc_value_to_string(path_value);
    // Takes effect at the next print request. An empty path returns that print to the dialog.
    g_print_to = path ? path : "";
    send(c, ok(id, "true"));
  } else if (o == "prints") {
    std::string list = "[";
    for (const PrintRecord& r : g_prints) {
      if (list.size() > 1) list += ",";
      list += "{\"view\":" + qs::host::json_string(r.view) + ",\"page\":" + r.page + ",\"to\":" + qs::host::json_string(r.to) +
              ",\"outcome\":" + qs::host::json_string(r.outcome) + "}";
    }
    send(c, ok(id, list + "]"));
  } else if (o == "clipboard") {
    // This call runs the main loop while it waits for the clipboard's owner, so other callbacks
    // may run before it returns. It gives null when the clipboard holds no picture, and otherwise
    // a reference that is released below.
    GdkPixbuf* picture = gtk_clipboard_wait_for_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (picture == nullptr) {
      send(c, ok(id, "null"));
    } else {
      send(c, ok(id, "{\"width\":" + std::to_string(gdk_pixbuf_get_width(picture)) + ",\"height\":" + std::to_string(gdk_pixbuf_get_height(picture)) + "}"));
      g_object_unref(picture);
    }
  } else if (o == "refused") {
    std::string list = "[";
    for (const auto& [view, uri] : g_refused) {
      if (list.size() > 1) list += ",";
      list += "{\"view\":" + qs::host::json_string(view) + ",\"uri\":" + qs::host::json_string(uri) + "}";
    }
    send(c, ok(id, list + "]"));
  } else if (o == "answer-print") {
    for (GtkWindow* w : other_windows()) {
      if (GTK_IS_PRINT_UNIX_DIALOG(w)) {
        // The answer is sent first, as the response may run the program's own handlers before it
        // returns.
        send(c, ok(id, "true"));
        gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
        return;
      }
    }
    send(c, failed(id, "no print dialog is shown"));
  } else if (o == "screen") {
    g_autoptr(JSCValue) path_value = property("path");
    g_autofree char* path = jsc_value_to_string(path_value);
    struct Pending {
      Connection* c;
      double id;
      std::string path;
    };
    // After the windows' pending redraws.
    gdk_display_sync(gdk_display_get_default());
    // The toolkit redraws at a higher priority than G_PRIORITY_LOW, so this idle callback gets its
    // turn after redraws that are already due.
    g_idle_add_full(G_PRIORITY_LOW, +[](gpointer data) -> gboolean {
      auto* p = static_cast<Pending*>(data);
      GdkWindow* root = gdk_get_default_root_window();
      // Reads from the root window, so the picture covers the whole screen, other programs'
      // windows included.
      GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
      if (shot != nullptr && gdk_pixbuf_save(shot, p->path.c_str(), "png", nullptr, nullptr)) {
        send(p->c, ok(p->id, "true"));
      } else {
        send(p->c, failed(p->id, "no screen picture"));
      }
      if (shot != nullptr) g_object_unref(shot);
      delete p;
      return G_SOURCE_REMOVE;
    }, new Pending{c, id, path ? path : ""}, nullptr);
  } else {
    send(c, failed(id, "unknown op " + o));
  }
}

// Keeps a single read under way per connection, since a stream allows only one pending operation
// at a time. The callback asks for the next line only after handle has returned, so requests are
// started in the order they arrive.
void read_next(Connection* c) {
  g_data_input_stream_read_line_async(
      c->in, G_PRIORITY_DEFAULT, nullptr,
      +[](GObject* stream, GAsyncResult* result, gpointer data) {
        auto* conn = static_cast<Connection*>(data);
        gsize length = 0;
        // Gives null at the end of the input and also when the read fails; both end the
        // connection.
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
  // The service holds the socket only for the length of this signal, so the connection takes a
  // reference of its own to keep it open.
  auto* c = new Connection{G_SOCKET_CONNECTION(g_object_ref(socket)), nullptr};
  c->in = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(socket)));
  read_next(c);
  return TRUE;
}

// Violations of the page's content policy, uncaught errors and the text of
// every toast shown, for the tests.
constexpr const char* kWatchScript = R"JS(
window.__qsProbe = { violations: [], errors: [], toasts: [] };
new MutationObserver((records) => {
  for (const r of records) {
    for (const node of r.addedNodes) {
      if (node.nodeType !== Node.ELEMENT_NODE) continue;
      for (const toast of [...(node.matches(".toast") ? [node] : []), ...node.querySelectorAll(".toast")]) window.__qsProbe.toasts.push(toast.textContent);
    }
  }
}).observe(document, { childList: true, subtree: true });
document.addEventListener("securitypolicyviolation", (e) => window.__qsProbe.violations.push(e.violatedDirective + " " + e.blockedURI));
window.addEventListener("error", (e) => window.__qsProbe.errors.push(String(e.message)));
window.addEventListener("unhandledrejection", (e) => window.__qsProbe.errors.push(String(e.reason)));
)JS";

}  // namespace

// Fills the hooks before the program starts, then leaves the rest to the shell. The hooks capture
// nothing and pass everything on through the globals.
int main(int argc, char** argv) {
  qs::host::ShellHooks hooks;
  hooks.window_created = [](GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* content) {
    g_window = window;
    g_view = view;
    g_json = jsc_context_new();
    // Injected at document start, so its observers are in place before the page's own scripts run,
    // and only in the top frame.
    WebKitUserScript* watch = webkit_user_script_new(kWatchScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, watch);
    // The content manager keeps its own reference to the script.
    webkit_user_script_unref(watch);
    const char* path = std::getenv("QS_PROBE_SOCKET");
    // Without a socket name the hooks and the watch script still work, but nothing listens for
    // requests.
    if (path == nullptr || *path == '\0') return;
    // A socket file left by an earlier run would make binding to the same path fail.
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
    // Connected before the service starts, so that a connection always finds its handler.
    g_signal_connect(service, "incoming", G_CALLBACK(&on_incoming), nullptr);
    g_socket_service_start(service);
  };
  hooks.refused = [](WebKitWebView* view, const char* uri) { g_refused.emplace_back(view == g_view ? "main" : "print", uri ? uri : ""); };
  // Returns true when the print was started here without a dialog, and false when it is left to
  // the dialog. The record is made in both cases.
  hooks.print_requested = [](GtkWindow*, WebKitWebView* view, WebKitPrintOperation* operation) -> bool {
    g_print_view = view;
    // Copies the target path into the record now, as g_print_to is cleared further down.
    g_prints.push_back({view == g_view ? "main" : "print", g_print_to, "started"});
    const std::size_t index = g_prints.size() - 1;
    // The page printed, asked once its view answers again (a print holds
    // the page until its dialog is answered).
    webkit_web_view_call_async_javascript_function(
        view,
        "const img = document.querySelector('img'); return { title: document.title, alt: img ? img.alt : null, width: img ? img.naturalWidth : 0 };",
        -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer i) {
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          if (value == nullptr) return;
          g_autofree char* json = jsc_value_to_json(value, 0);
          // When the script fails the record keeps its "null" page. The index is turned back into
          // a number here, so index 0, which travels as a null pointer, works like any other.
          if (json != nullptr) g_prints[GPOINTER_TO_SIZE(i)].page = json;
          g_object_unref(value);
        },
        GSIZE_TO_POINTER(index));
    auto note = +[](WebKitPrintOperation*, gpointer i) { g_prints[GPOINTER_TO_SIZE(i)].outcome = "finished"; };
    auto fail = +[](WebKitPrintOperation*, GError* error, gpointer i) {
      g_prints[GPOINTER_TO_SIZE(i)].outcome = std::string("failed: ") + (error ? error->message : "");
    };
    // Connected before the print starts below, so that no signal of the operation is missed.
    g_signal_connect(operation, "finished", G_CALLBACK(note), GSIZE_TO_POINTER(index));
    g_signal_connect(operation, "failed", G_CALLBACK(fail), GSIZE_TO_POINTER(index));
    if (g_print_to.empty()) return false;  // the print dialog
    // Printed to a PDF file by the toolkit's file printer, without a dialog.
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    g_autofree char* target = g_filename_to_uri(g_print_to.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, target);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    // Cleared so that the path serves this print only and the next one gets the dialog again.
    g_print_to.clear();
    webkit_print_operation_print(operation);
    return true;
  };
  return qs::host::run(argc, argv, hooks);
}
