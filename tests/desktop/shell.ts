// Harness for the desktop program's tests: starts the program with its test
// probe (build/desktop/host/quilora-sketch-probe) in a data folder of its
// own, and speaks to the probe over its local socket. The display and the
// session bus come from the caller (xvfb-run, dbus-run-session).
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { connect, type Socket } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";

export const ROOT = process.cwd();
export const DIST = path.join(ROOT, "dist");
export const PROGRAM = process.env.QS_DESKTOP_PROGRAM ?? path.join(ROOT, "build/desktop/host/quilora-sketch-probe");

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Waits for `probe` to give a value. The bound only fails a test that hangs:
// a busy machine must not fail one that would have passed.
export async function until<T>(probe: () => Promise<T | null | undefined | false>, what: string, timeoutMs = 120_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  let last: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ""}`);
    await sleep(50);
  }
}

// One user's profile: the program's data, cache and runtime folders (the
// last holds the single instance's lock) and the probe's socket.
export class Profile {
  readonly dir = mkdtempSync(path.join(tmpdir(), "qs-desktop-"));
  readonly socket = path.join(this.dir, "probe.sock");
  readonly runtime = path.join(this.dir, "run");
  constructor() {
    mkdirSync(this.runtime, { mode: 0o700 });
  }
  env(): NodeJS.ProcessEnv {
    return {
      ...process.env,
      XDG_DATA_HOME: path.join(this.dir, "data"),
      XDG_CACHE_HOME: path.join(this.dir, "cache"),
      XDG_RUNTIME_DIR: this.runtime,
      QS_PROBE_SOCKET: this.socket,
      NO_AT_BRIDGE: "1",
    };
  }
  remove(): void {
    // The web processes of a program that was killed may still be writing.
    rmSync(this.dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  }
}

export interface Exit {
  code: number | null;
  signal: NodeJS.Signals | null;
  stderr: string;
}

export class Program {
  readonly exited: Promise<Exit>;
  stderr = "";
  private probe: Probe | null = null;

  constructor(
    readonly profile: Profile,
    readonly child: ChildProcess,
  ) {
    child.stderr?.setEncoding("utf8").on("data", (d: string) => (this.stderr += d));
    child.stdout?.resume();
    this.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal, stderr: this.stderr })));
  }

  // The probe of the running instance (whichever process became it).
  async connect(): Promise<Probe> {
    if (this.probe) return this.probe;
    this.probe = await until(() => Probe.open(this.profile.socket), "the program's probe");
    return this.probe;
  }

  eval<T = unknown>(js: string): Promise<T> {
    return this.connect().then((p) => p.request<T>({ op: "eval", js }));
  }

  async ready(): Promise<void> {
    await until(() => this.eval<boolean>("return !!(window.__qs && window.__qs.engine)"), "the workspace's engine");
    await this.eval("await window.__qs.ready; return true");
  }

  // Closes the window as its user would, and waits for the process to end.
  async close(): Promise<Exit> {
    const probe = await this.connect();
    await probe.request({ op: "close" });
    probe.end();
    this.probe = null;
    return this.exited;
  }

  // Ends the program and its web processes at once.
  kill(): void {
    this.probe?.end();
    if (this.child.exitCode !== null || this.child.signalCode !== null || this.child.pid === undefined) return;
    for (const pid of [...descendants(this.child.pid), this.child.pid]) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // already gone
      }
    }
  }
}

// The processes below `pid`, children first.
export function descendants(pid: number): number[] {
  const parents = new Map<number, number>();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // ended meanwhile
    }
  }
  const found = [pid];
  for (let i = 0; i < found.length; i++) for (const [child, parent] of parents) if (parent === found[i]) found.push(child);
  return found.slice(1);
}

// An argument of a start: a text, or bytes that need not be UTF-8 text.
export type Arg = string | Buffer;

// The command that starts the program with `args`. Bytes go through a
// small exec that hands them over as they are (a process's arguments from
// here are always UTF-8 text); it becomes the program, with its process.
function command(args: Arg[]): [string, string[]] {
  if (args.every((a) => typeof a === "string")) return [PROGRAM, args as string[]];
  const exec = "import os, sys; os.execv(sys.argv[1], [sys.argv[1]] + [bytes.fromhex(a) for a in sys.argv[2:]])";
  return ["/usr/bin/python3", ["-c", exec, PROGRAM, ...args.map((a) => Buffer.from(a).toString("hex"))]];
}

export function start(profile: Profile, args: Arg[] = [], cwd = ROOT, env: NodeJS.ProcessEnv = {}): Program {
  if (!existsSync(PROGRAM)) throw new Error(`${PROGRAM} is missing: build the desktop program first (scripts/build.sh)`);
  const [file, argv] = command(args);
  return new Program(profile, spawn(file, argv, { cwd, env: { ...profile.env(), ...env }, stdio: ["ignore", "pipe", "pipe"] }));
}

// A start that is expected to hand over and end.
export async function startAndWait(profile: Profile, args: Arg[] = [], cwd = ROOT, timeoutMs = 120_000, env: NodeJS.ProcessEnv = {}): Promise<Exit> {
  const p = start(profile, args, cwd, env);
  const timer = setTimeout(() => p.kill(), timeoutMs);
  const exit = await p.exited;
  clearTimeout(timer);
  return exit;
}

export class Probe {
  private buffer = "";
  private next = 1;
  private waiting = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();

  private constructor(private socket: Socket) {
    socket.setEncoding("utf8");
    socket.on("data", (d: string) => {
      this.buffer += d;
      for (let nl = this.buffer.indexOf("\n"); nl >= 0; nl = this.buffer.indexOf("\n")) {
        const line = this.buffer.slice(0, nl);
        this.buffer = this.buffer.slice(nl + 1);
        const answer = JSON.parse(line) as { id: number; ok: boolean; value?: unknown; error?: string };
        const w = this.waiting.get(answer.id);
        this.waiting.delete(answer.id);
        if (answer.ok) w?.resolve(answer.value);
        else w?.reject(new Error(answer.error));
      }
    });
    const fail = () => {
      for (const w of this.waiting.values()) w.reject(new Error("the probe's connection ended"));
      this.waiting.clear();
    };
    socket.on("close", fail);
    socket.on("error", fail);
  }

  static open(file: string): Promise<Probe | null> {
    return new Promise((resolve) => {
      if (!existsSync(file)) return resolve(null);
      const socket = connect(file);
      socket.once("connect", () => resolve(new Probe(socket)));
      socket.once("error", () => resolve(null));
    });
  }

  // Every request is answered, at the latest when what it waits for has
  // happened; one that is not answered in `timeoutMs` fails, naming it.
  request<T = unknown>(message: Record<string, unknown>, timeoutMs = 120_000): Promise<T> {
    const id = this.next++;
    return new Promise<T>((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        reject(new Error(`the probe did not answer ${JSON.stringify(message).slice(0, 200)}`));
      }, timeoutMs);
      const settle = <V>(f: (v: V) => void) => (v: V) => {
        clearTimeout(timer);
        f(v);
      };
      this.waiting.set(id, { resolve: settle(resolve as (v: unknown) => void), reject: settle(reject) });
      this.socket.write(JSON.stringify({ id, ...message }) + "\n");
    });
  }

  end(): void {
    this.socket.end();
  }
}
