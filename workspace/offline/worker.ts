// The offline worker of the web deployment ("sw.js" beside the entry page).
// Installed, it stores the entry page, the icons, the brand images and the
// handwriting fonts in a cache of its own; from then on it answers every
// GET request of its folder from that cache first, stores what it has to
// fetch, and gives navigations the stored entry page when the network
// fails. It sends no messages to the page and takes none; tests reach it
// through self.__qs.
import { answersRequest, cacheName, mayServe, mayStore, staleCaches } from "./cache_rule";
import { precacheList } from "./precache_list.mjs";

// The pre-cache list as the build found it in the web root.
declare const QS_PRECACHE: readonly string[] | undefined;

// What the worker uses of its global scope (the page's type library does
// not describe service workers).
interface ExtendableEvent extends Event {
  waitUntil(work: Promise<unknown>): void;
}
interface FetchEvent extends ExtendableEvent {
  readonly request: Request;
  respondWith(answer: Promise<Response>): void;
}
interface WorkerScope {
  readonly registration: { readonly scope: string };
  readonly location: { readonly origin: string };
  readonly clients: { claim(): Promise<void> };
  skipWaiting(): Promise<void>;
  addEventListener(type: "install" | "activate", listener: (event: ExtendableEvent) => void): void;
  addEventListener(type: "fetch", listener: (event: FetchEvent) => void): void;
}

const worker = self as unknown as WorkerScope;

// The stores and drops of fetched answers still running.
const storing = new Set<Promise<unknown>>();

// Runs `work` past the answer it follows, kept among `storing` till it ends.
function keep(event: ExtendableEvent, work: Promise<unknown>): void {
  storing.add(work);
  void work.finally(() => storing.delete(work));
  event.waitUntil(work);
}

// The worker's handle for tests: stored() settles once every store and
// drop begun so far has ended.
(self as unknown as { __qs: { stored(): Promise<void> } }).__qs = {
  async stored() {
    while (storing.size > 0) await Promise.allSettled([...storing]);
  },
};

// The folder of this script, ending in "/".
const SCOPE = worker.registration.scope;
const ORIGIN = worker.location.origin;
const CACHE = cacheName(SCOPE);
const STATIC = (typeof QS_PRECACHE === "undefined" ? precacheList : QS_PRECACHE).map((url) => new URL(url, SCOPE).href);
const ENTRY_PAGE = new URL("./index.html", SCOPE).href;

// Fetches every file of the list and stores them all, or none when one
// fails or is not what its address names.
async function precache(): Promise<void> {
  const answers = await Promise.all(
    STATIC.map(async (url) => {
      const answer = await fetch(url);
      const facts = { url, destination: "", status: answer.status, type: answer.type, contentType: answer.headers.get("content-type") };
      if (!mayStore(facts, ORIGIN)) throw new Error(`${url}: ${answer.status} ${facts.contentType ?? ""}`);
      // Each body is read as it arrives rather than held open until every
      // answer is in: a browser may hold back the rest of the list behind
      // answers whose bodies nobody reads.
      const body = await answer.arrayBuffer();
      return [url, new Response(body, { status: answer.status, statusText: answer.statusText, headers: answer.headers })] as const;
    }),
  );
  // Opened only now, so that a failed install leaves no cache behind.
  const cache = await caches.open(CACHE);
  const stored: string[] = [];
  try {
    await Promise.all(answers.map(([url, answer]) => cache.put(url, answer).then(() => stored.push(url))));
  } catch (error) {
    await Promise.all(stored.map((url) => cache.delete(url).catch(() => false)));
    throw error;
  }
}

worker.addEventListener("install", (event) => {
  void worker.skipWaiting();
  event.waitUntil(precache());
});

worker.addEventListener("activate", (event) => {
  const clearing = caches.keys().then((names) => Promise.all(staleCaches(names, SCOPE).map((name) => caches.delete(name))));
  event.waitUntil(Promise.all([clearing, worker.clients.claim().catch(() => {})]));
});

async function openCache(): Promise<Cache | null> {
  try {
    return await caches.open(CACHE);
  } catch {
    return null;
  }
}

async function lookUp(event: FetchEvent): Promise<Response> {
  const { request } = event;
  const cache = await openCache();
  const stored = cache ? await cache.match(request).catch(() => undefined) : undefined;
  // A stored answer that does not fit what is asked for (a page under a
  // script's address, kept by an earlier worker) is not served but dropped.
  if (stored && mayServe(request.destination, request.url, stored.status, stored.headers.get("content-type"))) return stored;
  const drop = () => {
    if (stored && cache) keep(event, cache.delete(request).catch(() => false));
  };

  let fetched: Response;
  try {
    fetched = await fetch(request);
  } catch {
    drop();
    if (request.mode === "navigate" && cache) {
      const page = await cache.match(ENTRY_PAGE).catch(() => undefined);
      if (page) return page;
    }
    return Response.error();
  }
  const contentType = fetched.headers.get("content-type");
  const facts = { url: request.url, destination: request.destination, status: fetched.status, type: fetched.type, contentType };
  // The answer goes back at once; the store finishes in its own time, and
  // replaces a dropped answer.
  if (cache && mayStore(facts, ORIGIN)) keep(event, cache.put(request, fetched.clone()).catch(() => {}));
  else drop();
  return mayServe(request.destination, request.url, fetched.status, contentType) ? fetched : Response.error();
}

// A navigation takes no answer that was reached through a redirect; the same
// body, status and headers in a new answer will do.
function forNavigation(answer: Response): Response {
  if (!answer.redirected) return answer;
  return new Response(answer.body, { status: answer.status, statusText: answer.statusText, headers: answer.headers });
}

worker.addEventListener("fetch", (event) => {
  const { request } = event;
  if (!answersRequest(request.method, request.url, SCOPE)) return;
  event.respondWith(lookUp(event).then((answer) => (request.mode === "navigate" ? forNavigation(answer) : answer)));
});
