// An https static host for the offline worker's tests: a certificate for
// 127.0.0.1 and localhost made with openssl, which the browser is told to
// accept by its key, and a server that answers as static hosts do under
// the deployment's _redirects rule: every file as it is, any other path of
// a deployment folder with that folder's entry page, status 200.
import { execFileSync } from "node:child_process";
import { createHash, X509Certificate } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer, type Server } from "node:https";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";

import { CONTENT_TYPES, resolveFile } from "./harness";

export interface Certificate {
  key: Buffer;
  cert: Buffer;
  // The browser switch that makes Chromium accept this certificate.
  browserArg: string;
}

export function makeCertificate(): Certificate {
  const dir = mkdtempSync(path.join(tmpdir(), "qs-tls-"));
  try {
    const key = path.join(dir, "key.pem");
    const cert = path.join(dir, "cert.pem");
    execFileSync(
      "openssl",
      ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
      { stdio: "pipe" },
    );
    const pem = readFileSync(cert);
    const spki = new X509Certificate(pem).publicKey.export({ type: "spki", format: "der" });
    const hash = createHash("sha256").update(spki).digest("base64");
    return { key: readFileSync(key), cert: pem, browserArg: `--ignore-certificate-errors-spki-list=${hash}` };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export interface TlsHost {
  // "https://127.0.0.1:<port>"; the same server also answers as localhost.
  origin: string;
  port: number;
  // Requests seen, by path (query included).
  hits: Map<string, number>;
  // While down, every request has its connection dropped, as with no
  // network.
  down: boolean;
  close(): Promise<void>;
}

export interface TlsHostOptions {
  // URL folder ("/", "/second/") → directory, each a deployment with its
  // entry page index.html.
  deployments: Record<string, string>;
  // Paths that answer 404, as a host without the fallback rule would.
  missing?: (pathname: string) => boolean;
}

export async function serveTls(certificate: Certificate, options: TlsHostOptions): Promise<TlsHost> {
  const folders = Object.keys(options.deployments).sort((a, b) => b.length - a.length);
  const host: TlsHost = { origin: "", port: 0, hits: new Map(), down: false, close: async () => {} };
  const server: Server = createServer({ key: certificate.key, cert: certificate.cert }, (req, res) => {
    const url = new URL(req.url ?? "/", "https://host.invalid");
    const key = url.pathname + url.search;
    host.hits.set(key, (host.hits.get(key) ?? 0) + 1);
    if (host.down) {
      req.socket.destroy();
      return;
    }
    const folder = folders.find((f) => url.pathname.startsWith(f));
    if (!folder || req.method !== "GET" || (options.missing?.(url.pathname) ?? false)) {
      res.writeHead(404, { "content-type": "text/plain; charset=utf-8", "cache-control": "no-store" }).end("not found");
      return;
    }
    const dir = path.resolve(options.deployments[folder]!);
    let file = resolveFile(options.deployments, decodeURIComponent(url.pathname)) ?? "";
    // The static-host rule: any path that names no file gets the entry page.
    if (!file || !existsSync(file) || !statSync(file).isFile()) file = path.join(dir, "index.html");
    const body = readFileSync(file);
    res.writeHead(200, {
      "content-type": CONTENT_TYPES[path.extname(file).toLowerCase()] ?? "application/octet-stream",
      "content-length": body.length,
      "cache-control": "no-store",
    });
    res.end(body);
  });
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve());
  });
  host.port = (server.address() as AddressInfo).port;
  host.origin = `https://127.0.0.1:${host.port}`;
  host.close = () =>
    new Promise<void>((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    });
  return host;
}
