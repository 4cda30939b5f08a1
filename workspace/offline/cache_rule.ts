// The offline worker's rules, apart from the worker so that they can be
// tested alone: the names of its caches, which requests it answers, and
// which answers it stores and serves.
//
// A static host that answers every missing path with the entry page (the
// rule in _redirects) gives a page with status 200 for a script, style
// sheet, font or picture it does not have, for example a piece of script
// of the previous build that an open tab still asks for. Stored under that
// address, the page would stand in for the file on every later load. So an
// answer whose content type does not fit what was asked for is neither
// stored nor served.

// Changed with each deployment whose files must replace the stored ones.
export const CACHE_VERSION = "v10-approved-tagline";

// The mark of every cache of this deployment at `scope` (the absolute URL
// of the worker's folder, ending in "/"). encodeURIComponent leaves exactly
// the letters, digits and - _ . ! ~ * ' ( ) unescaped.
export function cachePrefix(scope: string): string {
  return `quilorasketch-${encodeURIComponent(scope)}-`;
}

export function cacheName(scope: string): string {
  return cachePrefix(scope) + CACHE_VERSION;
}

// The caches that the worker of `scope` deletes when it becomes active:
// its own older versions, no cache of another scope or name.
export function staleCaches(names: readonly string[], scope: string): string[] {
  const prefix = cachePrefix(scope);
  const current = cacheName(scope);
  return names.filter((name) => name.startsWith(prefix) && name !== current);
}

// Whether the worker answers a request: GET, of the scope's origin, with a
// path inside the scope's path. Everything else goes by untouched.
export function answersRequest(method: string, url: string, scope: string): boolean {
  if (method !== "GET") return false;
  const target = new URL(url);
  const home = new URL(scope);
  return target.origin === home.origin && target.pathname.startsWith(home.pathname);
}

// What a request asks for, as far as the content type of its answer is
// concerned. Null: any content type will do (pages, data, the rest).
export type AskedKind = "script" | "style" | "font" | "image";

const KIND_OF_DESTINATION: Readonly<Record<string, AskedKind>> = {
  script: "script",
  worker: "script",
  sharedworker: "script",
  style: "style",
  font: "font",
  image: "image",
};

// For plain fetches (destination ""), which say nothing of what they want,
// the file name's ending tells.
const KIND_OF_ENDING: Readonly<Record<string, AskedKind>> = {
  js: "script",
  mjs: "script",
  css: "style",
  ttf: "font",
  otf: "font",
  woff: "font",
  woff2: "font",
  png: "image",
  jpg: "image",
  jpeg: "image",
  gif: "image",
  webp: "image",
  avif: "image",
  svg: "image",
  ico: "image",
};

export function askedKind(destination: string, url: string): AskedKind | null {
  if (destination !== "") return KIND_OF_DESTINATION[destination] ?? null;
  const file = new URL(url).pathname.split("/").pop() ?? "";
  const dot = file.lastIndexOf(".");
  return dot < 0 ? null : (KIND_OF_ENDING[file.slice(dot + 1).toLowerCase()] ?? null);
}

// The JavaScript types that browsers accept for scripts.
const SCRIPT_TYPES = new Set([
  "application/ecmascript",
  "application/javascript",
  "application/x-ecmascript",
  "application/x-javascript",
  "text/ecmascript",
  "text/javascript",
  "text/javascript1.0",
  "text/javascript1.1",
  "text/javascript1.2",
  "text/javascript1.3",
  "text/javascript1.4",
  "text/javascript1.5",
  "text/jscript",
  "text/livescript",
  "text/x-ecmascript",
  "text/x-javascript",
]);

// The type without its parameters, in lower case.
function essence(contentType: string | null): string {
  return (contentType ?? "").split(";")[0]!.trim().toLowerCase();
}

// Whether an answer of `contentType` can be what `kind` asked for. Scripts
// and style sheets need their own types (browsers refuse others); fonts and
// pictures, which browsers recognise by their bytes, may also come as
// generic binary or untyped, but never as a text or page type.
export function fitsKind(kind: AskedKind | null, contentType: string | null): boolean {
  const type = essence(contentType);
  switch (kind) {
    case null:
      return true;
    case "script":
      return SCRIPT_TYPES.has(type);
    case "style":
      return type === "text/css";
    case "font":
      return (
        type.startsWith("font/") ||
        type.startsWith("application/font-") ||
        type.startsWith("application/x-font") ||
        type === "application/vnd.ms-fontobject" ||
        type === "application/octet-stream" ||
        type === ""
      );
    case "image":
      return type.startsWith("image/") || type === "application/octet-stream" || type === "";
  }
}

export interface AnswerFacts {
  // The request's URL and destination.
  url: string;
  destination: string;
  // The answer's status, type ("basic" for a same-origin answer) and
  // content type.
  status: number;
  type: string;
  contentType: string | null;
}

// Whether an answer from the network is stored: a success (200 to 299) of
// the worker's own origin, whose content type fits what was asked for.
export function mayStore(answer: AnswerFacts, workerOrigin: string): boolean {
  return (
    answer.status >= 200 &&
    answer.status <= 299 &&
    answer.type === "basic" &&
    new URL(answer.url).origin === workerOrigin &&
    fitsKind(askedKind(answer.destination, answer.url), answer.contentType)
  );
}

// Whether an answer, stored or fetched, may be given for a request of
// `destination` to `url`. A failure status (a 404, a server error) is
// passed on as it is; a success must fit what was asked for.
export function mayServe(destination: string, url: string, status: number, contentType: string | null): boolean {
  if (status < 200 || status > 299) return true;
  return fitsKind(askedKind(destination, url), contentType);
}
