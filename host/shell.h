// The desktop program's native side: start-up, the single instance, the
// window "main" with its web view, and the page's bridge to the host.
#pragma once

#include <functional>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitPrintOperation WebKitPrintOperation;

namespace qs::host {

// Called once the window and its web view exist (the test build's probe).
struct ShellHooks {
  std::function<void(GtkWindow*, WebKitWebView*, WebKitUserContentManager*)> window_created;
  // The print window's page asked to be printed; true when the hook took
  // the operation over, false to show the system's print dialog.
  std::function<bool(GtkWindow*, WebKitWebView*, WebKitPrintOperation*)> print_requested;
  // A navigation or a new window the program refused, with its address.
  std::function<void(WebKitWebView*, const char* uri)> refused;
};

// Runs the program; gives the process's exit code.
int run(int argc, char** argv, const ShellHooks& hooks = {});

}  // namespace qs::host
