// End-to-end harness: a static server for dist/ (and the fixtures under
// /fixtures/) on 127.0.0.1, and headless Debian Chromium driven by
// playwright-core. Never downloads a browser.
import { createReadStream, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium, type BrowserContext, type Page } from "playwright-core";

export const ROOT = process.cwd();
export const DIST = path.join(ROOT, "dist");
export const FIXTURES = path.join(ROOT, "tests/e2e/fixtures");

const CHROMIUM = process.env.QS_CHROMIUM ?? "/usr/bin/chromium";
const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

export const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".json": "application/json; charset=utf-8",
  ".map": "application/json; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".txt": "text/plain; charset=utf-8",
  ".ttf": "font/ttf",
};

// URL prefix → directory. The longest matching prefix wins.
export type Mounts = Record<string, string>;

export interface StaticServer {
  origin: string;
  close(): Promise<void>;
}

// The file a request path names under the longest mount that holds it, or
// null when it names none or would leave its folder.
export function resolveFile(mounts: Mounts, pathname: string): string | null {
  const prefixes = Object.keys(mounts).sort((a, b) => b.length - a.length);
  for (const prefix of prefixes) {
    if (!pathname.startsWith(prefix)) continue;
    const dir = path.resolve(mounts[prefix]!);
    let rest = pathname.slice(prefix.length);
    if (rest === "" || rest.endsWith("/")) rest += "index.html";
    const file = path.resolve(dir, "." + path.posix.normalize("/" + rest));
    if (file !== dir && !file.startsWith(dir + path.sep)) return null;
    return file;
  }
  return null;
}

export async function serveStatic(mounts: Mounts): Promise<StaticServer> {
  const server: Server = createServer((req, res) => {
    let pathname: string;
    try {
      pathname = decodeURIComponent(new URL(req.url ?? "/", "http://localhost").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (req.method !== "GET" && req.method !== "HEAD") {
      res.writeHead(405).end();
      return;
    }
    const file = resolveFile(mounts, pathname);
    if (!file || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404, { "content-type": "text/plain; charset=utf-8" }).end(`not found: ${pathname}`);
      return;
    }
    res.writeHead(200, {
      "content-type": CONTENT_TYPES[path.extname(file).toLowerCase()] ?? "application/octet-stream",
      "content-length": statSync(file).size,
      "cache-control": "no-store",
    });
    if (req.method === "HEAD") res.end();
    else createReadStream(file).pipe(res);
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve());
  });
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

export interface BrowserOptions {
  width?: number;
  height?: number;
  deviceScaleFactor?: number;
  // A phone's touch screen: touch events, and the page laid out as a
  // mobile browser lays it out.
  touch?: boolean;
  // A profile folder the caller owns: used as it is and kept after the
  // browser closes, so that a later browser can start on it. Without one
  // the browser runs on a fresh profile removed at close.
  profileDir?: string;
  // More command-line switches for the browser.
  args?: readonly string[];
}

export interface Browser {
  context: BrowserContext;
  page: Page;
  // Console errors and uncaught page errors, for failure messages.
  problems: string[];
  close(): Promise<void>;
  // Ends the browser at once with SIGKILL, with every process it started,
  // as a crash or a power cut would: nothing of it runs any further.
  kill(): Promise<void>;
}

// Runs in every page before its own scripts: each toast is noted in
// `window.__qsToasts` as it joins the page, with its id and text. A toast
// is shown for 2.6 s; a test on a busy machine may look later than that.
function noteToasts(): void {
  const noted: { id: string; text: string; seen?: boolean }[] = [];
  (window as unknown as { __qsToasts: typeof noted }).__qsToasts = noted;
  const ids = new Set<string>();
  const note = (el: Element) => {
    const id = el.getAttribute("data-toast-id") ?? `${noted.length}`;
    if (ids.has(id)) return;
    ids.add(id);
    noted.push({ id, text: el.textContent ?? "" });
  };
  new MutationObserver((changes) => {
    for (const change of changes) {
      for (const node of change.addedNodes) {
        if (!(node instanceof Element)) continue;
        if (node.matches(".toast")) note(node);
        for (const el of node.querySelectorAll(".toast")) note(el);
      }
    }
  }).observe(document, { childList: true, subtree: true });
}

// Console errors and uncaught errors of `page`, collected into `problems`.
export function watchProblems(page: Page, problems: string[] = []): string[] {
  page.on("console", (msg) => {
    if (msg.type() !== "error") return;
    problems.push(`console: ${msg.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  return problems;
}

// The browser process running on `profileDir`: the one process given that
// profile and no process type of its own (its helpers all have one).
function browserProcess(profileDir: string): number | null {
  const flag = `--user-data-dir=${profileDir}`;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let args: string[];
    try {
      args = readFileSync(`/proc/${entry}/cmdline`, "utf8").split("\0");
    } catch {
      continue;
    }
    if (args.includes(flag) && !args.some((a) => a.startsWith("--type="))) return Number(entry);
  }
  return null;
}

// Whether a process of the group still runs: one that has ended but is
// not yet reaped by its parent (a zombie) has stopped running.
function processGroupAlive(group: number): boolean {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat: string;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue;
    }
    // "pid (name) state ppid pgrp ...": the name may hold any character.
    const [state, , pgrp] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    if (Number(pgrp) === group && state !== "Z" && state !== "X") return true;
  }
  return false;
}

export async function launchBrowser(options: BrowserOptions = {}): Promise<Browser> {
  const ownProfile = options.profileDir === undefined;
  const userDataDir = options.profileDir ?? mkdtempSync(path.join(tmpdir(), "qs-e2e-profile-"));
  const removeProfile = () => {
    if (ownProfile) rmSync(userDataDir, { recursive: true, force: true });
  };
  let context: BrowserContext;
  try {
    context = await chromium.launchPersistentContext(userDataDir, {
      executablePath: CHROMIUM,
      args: [...CHROMIUM_ARGS, ...(options.args ?? [])],
      headless: true,
      viewport: { width: options.width ?? 800, height: options.height ?? 600 },
      deviceScaleFactor: options.deviceScaleFactor ?? 1,
      ...(options.touch ? { hasTouch: true, isMobile: true } : {}),
    });
  } catch (e) {
    removeProfile();
    throw e;
  }
  // Waits for a page's state are bounded only to fail a test that hangs;
  // a busy machine must not fail one that would have passed.
  context.setDefaultTimeout(120_000);
  await context.addInitScript(noteToasts);
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = watchProblems(page);
  return {
    context,
    page,
    problems,
    close: async () => {
      await context.close().catch(() => {});
      removeProfile();
    },
    kill: async () => {
      const pid = browserProcess(userDataDir);
      if (pid === null) throw new Error(`no browser runs on ${userDataDir}`);
      // The browser leads its own process group, which holds its helpers
      // (the storage service among them).
      process.kill(-pid, "SIGKILL");
      // Asked until no process of the group runs; the bound only fails a
      // test whose browser never ends.
      const end = Date.now() + 120_000;
      while (processGroupAlive(pid)) {
        if (Date.now() > end) throw new Error(`the browser ${pid} outlived SIGKILL`);
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      await context.close().catch(() => {});
    },
  };
}

export interface Harness extends Browser {
  origin: string;
}

export interface HarnessOptions extends BrowserOptions {
  // More folders to serve besides dist/ and the fixtures.
  mounts?: Mounts;
}

// The built page under / and the fixtures under /fixtures/, served
// without a browser.
export async function serveWorkspace(mounts: Mounts = {}): Promise<StaticServer> {
  if (!existsSync(path.join(DIST, "index.html")) || !existsSync(path.join(DIST, "assets/qsengine.wasm"))) {
    throw new Error("dist/ is not built: run `npm run build` first");
  }
  return serveStatic({ "/": DIST, "/fixtures/": FIXTURES, ...mounts });
}

// The built page under / and the fixtures under /fixtures/, with a browser.
export async function startHarness(options: HarnessOptions = {}): Promise<Harness> {
  const server = await serveWorkspace(options.mounts);
  let browser: Browser;
  try {
    browser = await launchBrowser(options);
  } catch (e) {
    await server.close();
    throw e;
  }
  return {
    ...browser,
    origin: server.origin,
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// A second page of the harness's browser (same profile, same origin), its
// problems collected apart; closing it closes only that page. It opens in
// a window of its own, as a user puts two pages side by side: of the tabs
// of one window the browser draws only the front one at the display's
// rate, the others about once a second.
export async function openPage(h: Harness): Promise<Harness> {
  const cdp = await h.context.newCDPSession(h.page);
  const opened = h.context.waitForEvent("page");
  await cdp.send("Target.createTarget", { url: "about:blank", newWindow: true });
  const page = await opened;
  await cdp.detach();
  const size = h.page.viewportSize();
  if (size) await page.setViewportSize(size);
  return { ...h, page, problems: watchProblems(page), close: () => page.close() };
}
