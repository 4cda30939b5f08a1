// End-to-end harness: a static server for dist/ (and the fixtures under
// /fixtures/) on 127.0.0.1, and headless Debian Chromium driven by
// playwright-core. Never downloads a browser.
import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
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

const CONTENT_TYPES: Record<string, string> = {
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

// Resources the web root does not hold yet, whose failed loads the page
// goes on without: the handwriting font files.
const NOT_YET_SHIPPED = [/\/fonts\/[^/?]+\.ttf(\?.*)?$/];

function notYetShipped(url: string): boolean {
  try {
    const { pathname, search } = new URL(url);
    return NOT_YET_SHIPPED.some((pattern) => pattern.test(pathname + search));
  } catch {
    return false;
  }
}

// URL prefix → directory. The longest matching prefix wins.
export type Mounts = Record<string, string>;

export interface StaticServer {
  origin: string;
  close(): Promise<void>;
}

function resolveFile(mounts: Mounts, pathname: string): string | null {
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
}

export interface Browser {
  context: BrowserContext;
  page: Page;
  // Console errors and uncaught page errors, for failure messages.
  problems: string[];
  close(): Promise<void>;
}

export async function launchBrowser(options: BrowserOptions = {}): Promise<Browser> {
  const userDataDir = mkdtempSync(path.join(tmpdir(), "qs-e2e-profile-"));
  let context: BrowserContext;
  try {
    context = await chromium.launchPersistentContext(userDataDir, {
      executablePath: CHROMIUM,
      args: CHROMIUM_ARGS,
      headless: true,
      viewport: { width: options.width ?? 800, height: options.height ?? 600 },
      deviceScaleFactor: options.deviceScaleFactor ?? 1,
    });
  } catch (e) {
    rmSync(userDataDir, { recursive: true, force: true });
    throw e;
  }
  const page = context.pages()[0] ?? (await context.newPage());
  const problems: string[] = [];
  page.on("console", (msg) => {
    if (msg.type() !== "error") return;
    if (msg.text().startsWith("Failed to load resource") && notYetShipped(msg.location().url)) return;
    problems.push(`console: ${msg.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  return {
    context,
    page,
    problems,
    close: async () => {
      await context.close().catch(() => {});
      rmSync(userDataDir, { recursive: true, force: true });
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

// The built page under / and the fixtures under /fixtures/, with a browser.
export async function startHarness(options: HarnessOptions = {}): Promise<Harness> {
  if (!existsSync(path.join(DIST, "index.html")) || !existsSync(path.join(DIST, "assets/qsengine.wasm"))) {
    throw new Error("dist/ is not built: run `npm run build` first");
  }
  const server = await serveStatic({ "/": DIST, "/fixtures/": FIXTURES, ...options.mounts });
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
