// The script the host puts into its own pages before anything else runs:
// the page's bridge object `__quiloraShell`, through which the page calls
// the host's commands and listens to its events.
#pragma once

namespace qs::host {

inline constexpr const char* kBridgeScript = R"JS((() => {
  if (Object.prototype.hasOwnProperty.call(window, "__quiloraShell")) return;
  const channel = window.webkit.messageHandlers.quilora;
  const handlers = new Map();
  let nextId = 1;
  // Calls a host command; the promise gives its answer or fails with its error.
  const invoke = (cmd, args) => channel.postMessage({ cmd: String(cmd), args: args ?? {} });
  // Listens to a host event; gives the function that stops listening.
  const listen = async (event, handler) => {
    const id = nextId++;
    handlers.set(id, { event: String(event), handler });
    try {
      await invoke("plugin:event|listen", { event: String(event), handler: id });
    } catch (e) {
      handlers.delete(id);
      throw e;
    }
    return async () => {
      if (!handlers.delete(id)) return;
      try {
        await invoke("plugin:event|unlisten", { event: String(event), handler: id });
      } catch {}
    };
  };
  const dispatch = (event, payloadJson) => {
    const payload = JSON.parse(payloadJson);
    for (const entry of [...handlers.values()]) {
      if (entry.event !== event) continue;
      try {
        entry.handler({ event, payload });
      } catch (e) {
        setTimeout(() => { throw e; });
      }
    }
  };
  const fixed = { configurable: false, enumerable: false, writable: false };
  Object.defineProperty(window, "__quiloraShell", { ...fixed, value: Object.freeze({ invoke, listen }) });
  Object.defineProperty(window, "__quiloraShellDispatch", { ...fixed, value: dispatch });
})();
)JS";

}  // namespace qs::host
