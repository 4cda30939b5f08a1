/*
 * Runs the desktop program: takes the one-instance lock, opens a GTK window with a WebKit view and
 * serves the page from built-in assets. run() builds the context, settles whether this start or an
 * earlier one goes on, then enters the GTK loop, whose activation calls create_window. From there
 * control arrives through signals: asset requests, page messages, navigation, printing and file
 * drags, each with the Shell as user data. Page messages go to core_, which calls back through
 * ShellServices for dialogs, clipboard and events. The context must outlive the Shell, and the
 * Shell must outlive the loop.
 */
#include "shell.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "app_context.h"
#include "bridge_script.h"
#include "graphics.h"
#include "host_core.h"
#include "instance_guard.h"
#include "launch_file.h"
#include "serve_asset.h"

namespace qs::host {
namespace {

using context::AppContext;

// Event names of native file drops over the web view.
constexpr const char* kDragEnter = "quilora://drag-enter";
constexpr const char* kDragOver = "quilora://drag-over";
constexpr const char* kDragDrop = "quilora://drag-drop";
constexpr const char* kDragLeave = "quilora://drag-leave";

std::string origin_of(const char* uri) {
  if (uri == nullptr) return {};
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return {};
  std::string origin = std::string(g_uri_get_scheme(parsed)) + "://" + (g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "");
  g_uri_unref(parsed);
  return origin;
}

// The slash is added before the prefix comparison so that a longer host that merely begins with
// the same characters doesn't match. The bare origin has no slash to match, hence the second,
// exact test.
bool is_own_page(const char* uri) {
  if (uri == nullptr) return false;
  const std::string prefix = std::string(context::kPageOrigin) + "/";
  return std::strncmp(uri, prefix.c_str(), prefix.size()) == 0 || std::string_view(uri) == context::kPageOrigin;
}

// A null URI counts as empty here, while is_own_page and is_outside_page answer false for null, so
// a request without an address can match only the empty-window rules.
bool is_empty_page(const char* uri) { return uri == nullptr || *uri == '\0' || std::strcmp(uri, "about:blank") == 0; }

// A relative or malformed string has no scheme and is not outside, nor is any scheme beyond these
// three. A file URI is therefore refused by on_decide_policy without being handed to the desktop.
bool is_outside_page(const char* uri) {
  if (uri == nullptr) return false;
  g_autofree char* scheme = g_uri_parse_scheme(uri);
  if (scheme == nullptr) return false;
  std::string_view s(scheme);
  return s == "http" || s == "https" || s == "mailto";
}

// Static members are the C callbacks: GLib passes the Shell back as the last pointer and they cast
// it. The connections hold a bare pointer to this object, so it must stay at one address for as
// long as the signals can fire.
class Shell final : public ShellServices {
 public:
  // core_ receives *this while the Shell is still being built: hooks_, window_ and view_ are
  // declared after it and are not yet initialised. The HostCore constructor may therefore keep the
  // reference but must not call a service through it. Moving the fields changes this order.
  Shell(const AppContext& context, std::optional<std::string> launch_file, const ShellHooks& hooks)
      : context_(context), core_(std::move(launch_file), *this), hooks_(hooks) {}

  void create_window(GtkApplication* app);
  void second_start(const std::vector<std::string>& args, const std::string& cwd);

  // ShellServices
  void open_dialog(const CommandArgs& args, std::function<void(std::optional<std::vector<std::string>>)> done) override;
  void save_dialog(const CommandArgs& args, std::function<void(std::optional<std::string>)> done) override;
  void emit(std::string_view event, const std::string& payload_json) override;
  bool copy_image(const std::string& png) override;

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_print_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self);
  static void on_print_ready(WebKitWebView* view, gpointer self);
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext* drag, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
  static void on_drag_data(GtkWidget*, GdkDragContext* drag, gint x, gint y, GtkSelectionData* data, guint info, guint time, gpointer self);

  void handle_message(JSCValue* message, WebKitScriptMessageReply* reply);
  void open_outside(const char* uri);
  bool offers_files(GdkDragContext* drag) const;
  std::string drop_position(gint x, gint y) const;

  // Held by reference, as hooks_ is: run() keeps both alive longer than the Shell. The window icon
  // also borrows pixel data from here.
  const AppContext& context_;
  HostCore core_;
  const ShellHooks& hooks_;
  // Null until create_window runs, as is view_. A later start can be handled before that, so
  // second_start and emit test for null first.
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // True from the first motion of a file drag until it leaves or its data arrives. It decides
  // whether a motion is reported as an enter or as an over event.
  bool dragging_files_ = false;
};

// ---- the window -------------------------------------------------------

void Shell::create_window(GtkApplication* app) {
  // The application can be activated more than once; only the first activation builds a window,
  // and the signal connections below are not made twice.
  if (window_ != nullptr) return;
  const context::MainWindowConfig& config = context_.windows[0];

  // The window's own frame and title bar are dark whatever the system's theme.
  if (config.theme == context::WindowTheme::kDark) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  }

  window_ = GTK_WINDOW(gtk_application_window_new(app));
  gtk_widget_set_name(GTK_WIDGET(window_), std::string(config.label).c_str());
  gtk_window_set_title(window_, std::string(config.title).c_str());
  gtk_window_set_default_size(window_, static_cast<gint>(config.width), static_cast<gint>(config.height));
  GdkGeometry hints{};
  hints.min_width = static_cast<gint>(config.min_width);
  hints.min_height = static_cast<gint>(config.min_height);
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, config.resizable);
  gtk_window_set_deletable(window_, config.closable);
  gtk_window_set_decorated(window_, config.decorations);
  if (config.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  const context::WindowIcon& icon = context_.icon;
  // The pixels are four bytes each, so a 32 by 32 icon needs exactly 4096 bytes; with any other
  // size the window simply has no icon. The pixbuf doesn't copy the data and has no free function,
  // which is why the context must outlive it.
  if (icon.rgba.size() == static_cast<std::size_t>(icon.width * icon.height * 4)) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                                 icon.width * 4, nullptr, nullptr);
    gtk_window_set_icon(window_, pixbuf);
    g_object_unref(pixbuf);
  }

  // The page's storage lives in the per-user data folder named after the
  // program's identifier, and is kept between runs.
  const std::string id(context_.identity.identifier);
  g_autofree char* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
  g_autofree char* cache_dir = g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir,
                                                                   "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  const std::string scheme(context::kPageScheme);
  // The handler has to be registered on this web context before the view loads its first page,
  // because that page's address uses the scheme.
  webkit_web_context_register_uri_scheme(web, scheme.c_str(), &Shell::on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  // A custom scheme is not a secure context by default, and some web interfaces are withheld from
  // insecure pages. The next call lets requests to the scheme take part in cross-origin checks
  // instead of being refused outright.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The handler name here and the detail after the double colon in the next line must be the same
  // text, or page messages would never reach on_message.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "quilora", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::quilora", G_CALLBACK(&Shell::on_message), this);
  const std::string own = std::string(context::kPageOrigin) + "/*";
  const char* allow[] = {own.c_str(), nullptr};
  // The bridge goes into the top frame of the program's own origin, not into embedded frames.
  // Injection at document start puts it in place before the page's own scripts run, so they can
  // use it from their first line.
  WebKitUserScript* bridge = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);

  WebKitSettings* settings = webkit_settings_new();
  // Without a graphics device the page's layers would be composited in GL
  // drawn by the processor, which is slower than WebKit's own drawing
  // without it: it holds a start's first frame back (by seconds on a busy
  // machine) and takes more memory.
  if (!has_render_node("/dev/dri")) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // With this off, a script may open a window only while a user action is being handled, which is
  // why the print window has to be opened inside the click.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                                        "settings", settings, nullptr));
  // The view took its own references when it was constructed, so these three can be dropped.
  // content stays valid for the window_created hook below because the view still holds it.
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(web);
  GdkRGBA black{0, 0, 0, 1};
  webkit_web_view_set_background_color(view_, &black);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(&Shell::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&Shell::on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&Shell::on_load_changed), this);
  if (config.drag_drop_enabled) {
    g_signal_connect(view_, "drag-motion", G_CALLBACK(&Shell::on_drag_motion), this);
    g_signal_connect(view_, "drag-leave", G_CALLBACK(&Shell::on_drag_leave), this);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(&Shell::on_drag_drop), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(&Shell::on_drag_data), this);
  }

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // The hook runs after the signals are connected and before the first load, so whatever it
  // attaches to the view or content manager sees the page's start as well.
  if (hooks_.window_created) hooks_.window_created(window_, view_, content);
  const std::string entry = std::string(context::kPageOrigin) + "/" + std::string(config.url);
  webkit_web_view_load_uri(view_, entry.c_str());
  if (config.visible) gtk_widget_show_all(GTK_WIDGET(window_));
}

// Runs on the GTK loop when LaterStarts has read a complete hand-over. The arguments go to core_
// whatever the window's state; only raising the window depends on it being visible and not
// minimised.
void Shell::second_start(const std::vector<std::string>& args, const std::string& cwd) {
  // To the front, unless the window is hidden or minimised.
  if (window_ != nullptr && gtk_widget_get_visible(GTK_WIDGET(window_))) {
    // A widget has no GdkWindow before it is realised, so null is treated as not minimised.
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
    const bool minimised = native != nullptr && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (!minimised) gtk_window_present(window_);
  }
  core_.second_start(args, cwd);
}

// ---- serving the page -------------------------------------------------

void Shell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  context::AssetResponse answer = context::serve_asset(*shell->context_.assets, webkit_uri_scheme_request_get_uri(request));
  // The body is moved to the heap because WebKit may read the stream after this function returns.
  // GBytes points straight into the vector without a copy, and its free function deletes the
  // vector when the last reference goes. From here on nothing else may delete or resize it.
  auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  // The request keeps its own reference to the response, so the one held here is released right
  // after.
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// Only the program's own pages are shown; outside pages open in the
// system's browser and nothing opens a second view.
gboolean Shell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  // Must come first: a response decision is not a navigation decision, and the cast below would be
  // wrong for it. FALSE leaves it to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_page(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr && std::strcmp(uri, "about:blank") == 0) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The empty print window (see on_create).
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && is_empty_page(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // A click on an https link opens the browser, and the navigation is then refused here too. The
  // same address reached by a script without a user gesture is refused and opens nothing. The
  // refused hook is called in both cases, and uri may be null there.
  if (is_outside_page(uri) && webkit_navigation_action_is_user_gesture(action)) shell->open_outside(uri);
  webkit_policy_decision_ignore(decision);
  if (shell->hooks_.refused) shell->hooks_.refused(shell->view_, uri);
  return TRUE;
}

// ---- the print window ----------------------------------------------------
//
// The page prints through a window of its own: it opens an empty one while
// the user's click is handled, writes the print page into it and asks it to
// print. That is the one second view the program allows: empty when it
// opens, opened by the program's own page, never navigated anywhere and
// never opening another, so it only ever shows what that page wrote.

GtkWidget* Shell::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Three conditions must hold together: the request comes from the main view, that view shows an
  // own page at this moment, and the new window starts empty. Returning null tells WebKit to open
  // nothing.
  if (view != shell->view_ || !is_own_page(webkit_web_view_get_uri(view)) || !is_empty_page(uri)) return nullptr;
  // The same web process, settings and scripts as the page (WebKit gives a
  // related view no others): the page writes into the window directly.
  auto* print = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(view));
  g_signal_connect(print, "decide-policy", G_CALLBACK(&Shell::on_print_policy), shell);
  g_signal_connect(print, "ready-to-show", G_CALLBACK(&Shell::on_print_ready), shell);
  g_signal_connect(print, "print", G_CALLBACK(&Shell::on_print), shell);
  // The leading plus turns the lambda into a plain function pointer, which the G_CALLBACK cast
  // needs. Returning null stops the print window from opening further windows.
  g_signal_connect(print, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }), nullptr);
  g_signal_connect(print, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                     GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(v));
                     // gtk_widget_get_toplevel returns the widget itself when it has no window
                     // yet, which is the case before on_print_ready has run. The check keeps such
                     // a view from being treated as a window.
                     if (GTK_IS_WINDOW(top)) gtk_widget_destroy(top);
                   }),
                   nullptr);
  return GTK_WIDGET(print);
}

// The print window stays on the page its opener wrote into it.
gboolean Shell::on_print_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_empty_page(uri)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
    if (shell->hooks_.refused) shell->hooks_.refused(view, uri);
  }
  return TRUE;
}

// WebKit sends ready-to-show once the view returned by on_create may be displayed, and only here
// does it get a window around it. Being transient for the main window keeps it above that window,
// and destroy-with-parent closes it when the main window goes.
void Shell::on_print_ready(WebKitWebView* view, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_transient_for(window, shell->window_);
  gtk_window_set_destroy_with_parent(window, TRUE);
  gtk_window_set_title(window, "Quilora Sketch");
  gtk_window_set_default_size(window, 960, 720);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // The window is named after the page it shows.
  g_signal_connect(view, "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer w) {
                     const char* title = webkit_web_view_get_title(v);
                     // An empty title is passed over so that the window keeps the one it already
                     // has instead of going blank.
                     if (title != nullptr && *title != '\0') gtk_window_set_title(GTK_WINDOW(w), title);
                   }),
                   window);
  gtk_widget_show_all(GTK_WIDGET(window));
}

gboolean Shell::on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* window = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : shell->window_;
  // The sheet the page laid the print on, edge to edge.
  if (auto sheet = shell->core_.take_print_sheet()) {
    GtkPaperSize* paper = gtk_paper_size_new_custom("quilora-sheet", "Quilora Sketch sheet", sheet->first, sheet->second, GTK_UNIT_INCH);
    GtkPageSetup* setup = gtk_page_setup_new();
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    for (auto set : {gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin, gtk_page_setup_set_left_margin, gtk_page_setup_set_right_margin}) {
      set(setup, 0, GTK_UNIT_INCH);
    }
    webkit_print_operation_set_page_setup(operation, setup);
    g_object_unref(setup);
    gtk_paper_size_free(paper);
  }
  // TRUE tells WebKit that the hook has dealt with the print, so no dialog appears. The hook is
  // asked after the page setup is in place and so sees the same sheet the dialog would.
  if (shell->hooks_.print_requested && shell->hooks_.print_requested(window, view, operation)) return TRUE;
  return FALSE;  // the system's print dialog, over the print window
}

void Shell::open_outside(const char* uri) {
  GError* error = nullptr;
  // A failure, such as no program being registered for the scheme, is dropped silently: the error
  // is freed and the page is not told.
  if (!gtk_show_uri_on_window(window_, uri, GDK_CURRENT_TIME, &error)) g_clear_error(&error);
}

void Shell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // The started event comes before the new document is committed, so core_ hears of the change
  // before the new page's bridge can send a command. A reload counts as well. The later load
  // events are ignored.
  if (event == WEBKIT_LOAD_STARTED) static_cast<Shell*>(self)->core_.page_reset();
}

// ---- commands ---------------------------------------------------------

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
  if (value == nullptr || !jsc_value_is_string(value)) return std::nullopt;
  g_autofree char* text = jsc_value_to_string(value);
  return std::string(text);
}

// Returns the number as JavaScript holds it. Fractions, negative values and NaN count as numbers
// and pass through, so range checks belong to whoever uses the value.
std::optional<double> number_property(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
  if (value == nullptr || !jsc_value_is_number(value)) return std::nullopt;
  return jsc_value_to_double(value);
}

// Absent and non-boolean values read as false; even 1 or the text "true" does not switch an option
// on.
bool bool_property(JSCValue* object, const char* name) {
  g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
  return value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
}

// Reads the dialog filters leniently: entries that aren't objects and extensions that aren't
// strings are skipped, and a missing name becomes empty while its filter is kept. Both levels stop
// at 64 items, so an array of 100 filters yields those at positions 0 to 63, which bounds the work
// one message can cause.
std::vector<DialogFilter> filters_property(JSCValue* object) {
  std::vector<DialogFilter> filters;
  g_autoptr(JSCValue) list = jsc_value_object_get_property(object, "filters");
  if (list == nullptr || !jsc_value_is_array(list)) return filters;
  const auto count = number_property(list, "length").value_or(0);
  for (int i = 0; i < static_cast<int>(std::min(count, 64.0)); ++i) {
    g_autoptr(JSCValue) item = jsc_value_object_get_property_at_index(list, static_cast<guint>(i));
    if (item == nullptr || !jsc_value_is_object(item)) continue;
    DialogFilter filter{string_property(item, "name").value_or(""), {}};
    g_autoptr(JSCValue) extensions = jsc_value_object_get_property(item, "extensions");
    if (extensions != nullptr && jsc_value_is_array(extensions)) {
      const auto n = number_property(extensions, "length").value_or(0);
      for (int k = 0; k < static_cast<int>(std::min(n, 64.0)); ++k) {
        g_autoptr(JSCValue) ext = jsc_value_object_get_property_at_index(extensions, static_cast<guint>(k));
        if (ext != nullptr && jsc_value_is_string(ext)) {
          g_autofree char* text = jsc_value_to_string(ext);
          filter.extensions.emplace_back(text);
        }
      }
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Turns a reply into a new JavaScript value that the caller has to release. An alternative not
// matched by any branch becomes null. Text is passed with its length, so a zero character inside
// it doesn't cut it short.
JSCValue* to_js(JSCContext* js, const ReplyValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    g_autoptr(GBytes) bytes = g_bytes_new(text->data(), text->size());
    return jsc_value_new_string_from_bytes(js, bytes);
  }
  if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
    std::vector<const char*> items;
    for (const auto& s : *list) items.push_back(s.c_str());
    // The array function finds its end by a null pointer. The items borrow their characters from
    // the list, which outlives this call.
    items.push_back(nullptr);
    return jsc_value_new_array_from_strv(js, const_cast<char**>(items.data()));
  }
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
    // Replies reach the page as copies of plain values, in which a typed
    // array becomes an object of numbered keys: bytes go as base64 text.
    g_autofree char* text = g_base64_encode(bytes->data(), bytes->size());
    // The three bytes 1, 2, 3 reach the page as an object whose base64 property is "AQID".
    JSCValue* object = jsc_value_new_object(js, nullptr, nullptr);
    g_autoptr(JSCValue) encoded = jsc_value_new_string(js, text);
    jsc_value_object_set_property(object, "base64", encoded);
    return object;
  }
  if (const auto* handed = std::get_if<HandedText>(&value)) {
    JSCValue* object = jsc_value_new_object(js, nullptr, nullptr);
    for (const auto& [key, text] : {std::pair{"name", &handed->name}, std::pair{"text", &handed->text}}) {
      g_autoptr(GBytes) bytes = g_bytes_new(text->data(), text->size());
      g_autoptr(JSCValue) item = jsc_value_new_string_from_bytes(js, bytes);
      jsc_value_object_set_property(object, key, item);
    }
    return object;
  }
  if (const auto* number = std::get_if<double>(&value)) return jsc_value_new_number(js, *number);
  if (const auto* json = std::get_if<JsonText>(&value)) return jsc_value_new_from_json(js, json->json.c_str());
  return jsc_value_new_null(js);
}

gboolean Shell::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Shell*>(self)->handle_message(message, reply);
  // TRUE tells WebKit that the reply is taken care of, even when it is sent later, as after a
  // dialog.
  return TRUE;
}

void Shell::handle_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  if (!jsc_value_is_object(message)) {
    webkit_script_message_reply_return_error_message(reply, "invalid command message");
    return;
  }
  CommandRequest request;
  // A missing command name becomes an empty string and is passed on like any other, so the refusal
  // of unknown commands is left to core_.
  request.name = string_property(message, "cmd").value_or("");
  request.window_label = std::string(context_.windows[0].label);
  // Label and origin are filled in by the host, from the configuration and the view's current
  // address. The page's message has no say in them.
  request.origin = origin_of(webkit_web_view_get_uri(view_));
  g_autoptr(JSCValue) args = jsc_value_object_get_property(message, "args");
  if (args != nullptr && jsc_value_is_object(args)) {
    CommandArgs& a = request.args;
    a.path = string_property(args, "path");
    a.max_bytes = number_property(args, "maxBytes");
    a.contents = string_property(args, "contents");
    a.part = number_property(args, "part");
    a.width = number_property(args, "width");
    a.height = number_property(args, "height");
    a.last = bool_property(args, "last");
    a.event = string_property(args, "event");
    a.handler = number_property(args, "handler");
    a.default_path = string_property(args, "defaultPath");
    a.title = string_property(args, "title");
    a.multiple = bool_property(args, "multiple");
    a.directory = bool_property(args, "directory");
    a.filters = filters_property(args);
  }
  JSCContext* js = jsc_value_get_context(message);
  // The answer may come after this function has returned, for instance when a file dialog closes.
  // The script context and the reply are therefore each held by an extra reference, which the
  // callback releases. It must run exactly once: a second call would use freed objects, and no
  // call would leave the page's promise pending. request itself is gone on return, so core_ must
  // copy what it needs later.
  g_object_ref(js);
  webkit_script_message_reply_ref(reply);
  core_.handle(request, [js, reply](Reply answer) {
    if (answer.error) {
      webkit_script_message_reply_return_error_message(reply, answer.error->c_str());
    } else {
      g_autoptr(JSCValue) value = to_js(js, answer.value);
      webkit_script_message_reply_return_value(reply, value);
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
}

// Hands an event to the page as two named arguments of an asynchronous script call, so no quoting
// into script text is needed. The payload arrives as a JSON string, not as a parsed object. If the
// dispatch function isn't there yet, or the view doesn't exist, the event is dropped and not
// queued. Both texts must be valid UTF-8, as a GVariant string requires.
void Shell::emit(std::string_view event, const std::string& payload_json) {
  if (view_ == nullptr) return;
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert_value(&args, "event", g_variant_new_string(std::string(event).c_str()));
  g_variant_dict_insert_value(&args, "payload", g_variant_new_string(payload_json.c_str()));
  const char* body = "if (typeof window.__quiloraShellDispatch === 'function') window.__quiloraShellDispatch(event, payload);";
  webkit_web_view_call_async_javascript_function(view_, body, -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
}

bool Shell::copy_image(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return false;
  const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  // The loader has to be closed even after a failed write, so this doesn't depend on read. Closing
  // also completes the decoding, and a truncated image shows up as a failure here.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* picture = read && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The picture belongs to the loader, so it has to reach the clipboard before the loader is
  // released on the next line.
  if (picture != nullptr) gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), picture);
  g_object_unref(loader);
  return picture != nullptr;
}

// ---- dialogs ----------------------------------------------------------

void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  for (const DialogFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      // Extensions match in any letter case.
      std::string pattern = "*.";
      // Each letter becomes a set of both cases and other characters stay as they are: "png" gives
      // "*.[pP][nN][gG]" and "mp3" gives "*.[mM][pP]3".
      for (char c : ext) {
        if (g_ascii_isalpha(c)) {
          pattern += '[';
          pattern += g_ascii_tolower(c);
          pattern += g_ascii_toupper(c);
          pattern += ']';
        } else {
          pattern += c;
        }
      }
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    // The chooser takes over the new filter's floating reference, so there is nothing to release
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Returns at once; done runs later from the response signal. It gets an empty optional when the
// user cancels and a list of paths when they accept, so cancelling can be told from choosing.
// Folder or file mode and multiple choice come from the arguments.
void Shell::open_dialog(const CommandArgs& args, std::function<void(std::optional<std::vector<std::string>>)> done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      args.title ? args.title->c_str() : nullptr, window_,
      args.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), args.multiple);
  add_filters(GTK_FILE_CHOOSER(dialog), args.filters);
  using Done = std::function<void(std::optional<std::vector<std::string>>)>;
  // done is moved to the heap as the signal's data and deleted by the destroy function when the
  // connection goes away. The dialog's only reference from here is released after done has run,
  // because releasing it can end the connection and free done with it.
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                          std::optional<std::vector<std::string>> paths;
                          if (response == GTK_RESPONSE_ACCEPT) {
                            paths.emplace();
                            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
                            for (GSList* f = files; f != nullptr; f = f->next) paths->emplace_back(static_cast<char*>(f->data));
                            g_slist_free_full(files, g_free);
                          }
                          (*static_cast<Done*>(data))(std::move(paths));
                          g_object_unref(d);
                        }),
                        new Done(std::move(done)), [](gpointer data, GClosure*) { delete static_cast<Done*>(data); },
                        G_CONNECT_DEFAULT);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void Shell::save_dialog(const CommandArgs& args, std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(args.title ? args.title->c_str() : nullptr, window_,
                                                             GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  add_filters(GTK_FILE_CHOOSER(dialog), args.filters);
  if (args.default_path && !args.default_path->empty()) {
    g_autofree char* base = g_path_get_basename(args.default_path->c_str());
    // An absolute path gives both parts: "/tmp/out/a.png" opens the folder "/tmp/out" with the
    // name "a.png". A relative one, such as "out/a.png", gives just the name and leaves the folder
    // to the chooser.
    if (g_path_is_absolute(args.default_path->c_str())) {
      g_autofree char* folder = g_path_get_dirname(args.default_path->c_str());
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder);
    }
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), base);
  }
  using Done = std::function<void(std::optional<std::string>)>;
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                          std::optional<std::string> path;
                          if (response == GTK_RESPONSE_ACCEPT) {
                            g_autofree char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
                            // The name is null when the chosen place has no local path. done then
                            // gets an empty optional, the same as after a cancel.
                            if (name != nullptr) path = name;
                          }
                          (*static_cast<Done*>(data))(std::move(path));
                          g_object_unref(d);
                        }),
                        new Done(std::move(done)), [](gpointer data, GClosure*) { delete static_cast<Done*>(data); },
                        G_CONNECT_DEFAULT);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// ---- native file drops --------------------------------------------------

bool Shell::offers_files(GdkDragContext* drag) const {
  // Atoms are interned, so comparing the pointers compares the names.
  GdkAtom uris = gdk_atom_intern_static_string("text/uri-list");
  for (GList* t = gdk_drag_context_list_targets(drag); t != nullptr; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uris) return true;
  }
  return false;
}

// The position in physical pixels from the web view's top-left corner.
std::string Shell::drop_position(gint x, gint y) const {
  // GTK reports logical pixels. With a scale factor of 2, the point 100, 40 becomes
  // {"x":200,"y":80}.
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_));
  return "{\"x\":" + std::to_string(x * scale) + ",\"y\":" + std::to_string(y * scale) + "}";
}

gboolean Shell::on_drag_motion(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint time, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  // FALSE lets the signal go on to the web view's own handler. TRUE at the end stops it there, so
  // WebKit doesn't see file drags.
  if (!shell->offers_files(drag)) return FALSE;  // drags inside the page stay the page's
  gdk_drag_status(drag, GDK_ACTION_COPY, time);
  const std::string position = shell->drop_position(x, y);
  if (!shell->dragging_files_) {
    shell->dragging_files_ = true;
    // The paths are empty on entering because the file list isn't fetched until the drop;
    // on_drag_data sends the real ones.
    shell->emit(kDragEnter, "{\"paths\":[],\"position\":" + position + "}");
  } else {
    shell->emit(kDragOver, "{\"position\":" + position + "}");
  }
  return TRUE;
}

void Shell::on_drag_leave(GtkWidget* widget, GdkDragContext* drag, guint, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (!shell->offers_files(drag)) return;
  if (shell->dragging_files_) shell->emit(kDragLeave, "null");
  shell->dragging_files_ = false;
  // This signal has no return value to mark it as handled, so the emission is stopped by name.
  // Otherwise the web view's handler would get the leave of a drag whose motions were kept from
  // it. The same holds for the data signal.
  g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean Shell::on_drag_drop(GtkWidget* widget, GdkDragContext* drag, gint, gint, guint time, gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (!shell->offers_files(drag)) return FALSE;
  // Only asks the drag source for the file list. The answer arrives in on_drag_data, which also
  // finishes the drag.
  gtk_drag_get_data(widget, drag, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void Shell::on_drag_data(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, GtkSelectionData* data, guint, guint time,
                         gpointer self) {
  auto* shell = static_cast<Shell*>(self);
  if (!shell->offers_files(drag)) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  shell->dragging_files_ = false;
  std::string paths = "[";
  char** uris = gtk_selection_data_get_uris(data);
  for (char** u = uris; u != nullptr && *u != nullptr; ++u) {
    g_autofree char* path = g_filename_from_uri(*u, nullptr, nullptr);
    // Addresses that aren't local files convert to null and are left out. So are names that aren't
    // valid UTF-8, since they couldn't be carried in the event's JSON. A name encoded as a%20b
    // becomes "a b".
    if (path == nullptr || !g_utf8_validate(path, -1, nullptr)) continue;
    // The grant comes before the event is sent, so core_ already knows the path when the page
    // reacts to the drop and asks for it.
    shell->core_.grant_dropped(path);
    // The text starts as a single bracket, so a size above 1 means a path is already there. Two
    // files give ["/a","/b"], and a skipped first file leaves no stray comma.
    if (paths.size() > 1) paths += ",";
    paths += json_string(path);
  }
  g_strfreev(uris);
  paths += "]";
  // TRUE reports success to the source; FALSE tells it not to delete its files, since the drop is
  // a copy.
  gtk_drag_finish(drag, TRUE, FALSE, time);
  shell->emit(kDragDrop, "{\"paths\":" + paths + ",\"position\":" + shell->drop_position(x, y) + "}");
}

// ---- start-up -----------------------------------------------------------

struct ContextJob {
  // Written by the thread and read by run() after the join, which orders the two without a lock.
  // Empty means the build failed.
  std::optional<AppContext> context;
};

void* build_context_thread(void* job) {
  auto* j = static_cast<ContextJob*>(job);
  try {
    j->context = context::build_context(context::builtin_assets());
  } catch (...) {
    j->context.reset();
  }
  return nullptr;
}

// Later starts, as the instance guard's socket brings them: each one's
// hand-over is read without blocking and passed to the shell, and the later
// start is told once it was taken.
class LaterStarts {
 public:
  // GLib keeps the bare address of this object, so it must not move while the loop runs; run()
  // builds it in place with emplace for that reason.
  LaterStarts(Shell& shell, int listener) : shell_(shell) {
    g_unix_fd_add(listener, G_IO_IN, &LaterStarts::on_incoming, this);
  }

 private:
  // State of one connection between wake-ups: created in on_incoming and deleted in on_data when
  // the connection is closed.
  struct Reading {
    LaterStarts* owner;
    int fd;
    std::string bytes;
  };

  static gboolean on_incoming(gint listener, GIOCondition, gpointer self) {
    // Takes every waiting connection in one wake-up and stops when accept4 fails. The listener has
    // to be non-blocking, or the last call would hold up the GTK loop.
    for (;;) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) break;
      // Checked before a single byte is read, so a connection from another user is closed without
      // a hand-over or an answer.
      if (!peer_is_same_user(fd)) {
        ::close(fd);
        continue;
      }
      // Hang-up and error are watched too, so that a peer that goes away still wakes on_data,
      // where the descriptor is closed and the record freed.
      g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &LaterStarts::on_data,
                    new Reading{static_cast<LaterStarts*>(self), fd, {}});
    }
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_data(gint fd, GIOCondition, gpointer data) {
    auto* r = static_cast<Reading*>(data);
    char chunk[16384];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) {
        r->bytes.append(chunk, static_cast<std::size_t>(n));
        // Too much data ends the reading, and the connection is closed without an acknowledgement.
        // The limit is tested after each chunk, so the buffer can exceed it by at most 16384
        // bytes.
        if (r->bytes.size() > kMaxHandoverBytes) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // Nothing more to read for now: the watch stays, and the bytes gathered so far wait in the
      // record for the next wake-up.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
      // The end of the hand-over.
      if (n == 0) {
        // The hand-over has no end mark of its own; it is complete when the sender closes its
        // writing side. Text that can't be decoded is dropped without an acknowledgement, and a
        // valid one is acknowledged after the shell has taken it.
        if (auto handover = decode_handover(r->bytes)) {
          r->owner->shell_.second_start(handover->args, handover->working_directory);
          acknowledge_handover(fd);
        }
      }
      break;
    }
    ::close(fd);
    delete r;
    return G_SOURCE_REMOVE;
  }

  Shell& shell_;
};

}  // namespace

int run(int argc, char** argv, const ShellHooks& hooks) {
  // 1. The argument list.
  std::vector<std::string> args(argv, argv + argc);

  // 2-7. The launch file, kept for the page.
  std::optional<std::string> launch_file = find_launch_file(args);

  // 8. The context, built on a thread of its own with an 8 MiB stack.
  ContextJob job;
  // The shift gives 8388608 bytes. The attributes are read only while the thread is created, so
  // they can be destroyed right after, whether or not creation worked. pthread_create returns its
  // error code instead of setting errno, hence strerror(started).
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{8} << 20);
  pthread_t thread;
  const int started = pthread_create(&thread, &attr, &build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (started != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(started));
    return 101;
  }
  // Naming comes before the join because a thread's handle is valid until it is joined, even if
  // the thread has already finished.
  pthread_setname_np(thread, "qs-context");
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated context failed during its creation\n");
    return 101;
  }

  // 9. The shell: one running program per user, then the window. A later
  // start hands its working directory and arguments to the running one and
  // ends with code 0 before it opens anything; it needs no display and no
  // session bus.
  g_autofree char* cwd = g_get_current_dir();
  const std::string id(job.context->identity.identifier);
  // Decided before GTK is touched, so a start that only hands over can end without a display. The
  // guard stays in scope to the end of run() and so covers the whole life of the window.
  InstanceGuard guard = InstanceGuard::acquire(instance_folder(id), Handover{cwd, args});
  switch (guard.role()) {
    case InstanceGuard::Role::kHandedOver: return 0;
    case InstanceGuard::Role::kFailed:
      std::fprintf(stderr, "error while running the shell application: %s\n", guard.error().c_str());
      return 101;
    case InstanceGuard::Role::kAlone:
      std::fprintf(stderr, "running without a single instance: %s\n", guard.error().c_str());
      break;
    case InstanceGuard::Role::kRunning: break;
  }
  // The display is opened here, so that a start without one ends with a
  // message instead of inside the toolkit.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "error while running the shell application: cannot open the display\n");
    return 101;
  }
  // Declared after job and guard, so it is destroyed before them and its reference to the context
  // stays valid throughout.
  Shell shell(*job.context, std::move(launch_file), hooks);
  std::optional<LaterStarts> later;
  // A start that runs without the guard's socket has nothing to listen to, and later stays empty.
  if (guard.listen_fd() >= 0) later.emplace(shell, guard.listen_fd());
  // The toolkit's own application, without a uniqueness of its own: the
  // guard above keeps the one instance.
  GtkApplication* app = gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(+[](GApplication* a, gpointer s) { static_cast<Shell*>(s)->create_window(GTK_APPLICATION(a)); }),
                   &shell);
  GError* error = nullptr;
  // Registering separately brings a failure out as an error with a message; g_application_run
  // would otherwise do this step itself.
  if (!g_application_register(G_APPLICATION(app), nullptr, &error)) {
    std::fprintf(stderr, "error while running the shell application: %s\n", error ? error->message : "unknown error");
    g_clear_error(&error);
    g_object_unref(app);
    return 101;
  }
  // The arguments are the program's own: the toolkit sees none of them.
  const int status = g_application_run(G_APPLICATION(app), 1, argv);
  g_object_unref(app);
  return status;
}

}  // namespace qs::host
