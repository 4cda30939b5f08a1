// The desktop program under Xvfb: its window, the workspace served from the
// compiled-in files, scenes kept across restarts, the launch file, and
// later starts handing their sketch files to the running program.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, symlinkSync, truncateSync } from "node:fs";
import path from "node:path";
import { afterEach, describe, test } from "node:test";

import { Profile, start, startAndWait, until, type Arg, type Program } from "./shell";
import { STORED_SCENES, answerFileDialog, opened, refused, shownToasts, sketch, untilFileDialog, writeSketch, writeSketchNamed } from "./workspace";

let running: Program[] = [];
let profiles: Profile[] = [];

function profile(): Profile {
  const p = new Profile();
  profiles.push(p);
  return p;
}

function launch(p: Profile, args: Arg[] = [], cwd?: string, env?: NodeJS.ProcessEnv): Program {
  const program = start(p, args, cwd, env);
  running.push(program);
  return program;
}

afterEach(async () => {
  for (const p of running) p.kill();
  await Promise.all(running.map((p) => p.exited));
  running = [];
  for (const p of profiles) p.remove();
  profiles = [];
});

// A rectangle dragged with the rectangle tool through the page's own input.
const DRAW_RECT = `
  window.__qs.engine.setTool("rect");
  const canvas = document.querySelector(".workspace-host > canvas");
  const box = canvas.getBoundingClientRect();
  const at = (x, y) => ({ clientX: box.left + x, clientY: box.top + y, pointerId: 1, pointerType: "mouse", isPrimary: true, bubbles: true, cancelable: true, composed: true });
  canvas.dispatchEvent(new PointerEvent("pointerdown", { ...at(200, 200), button: 0, buttons: 1 }));
  for (let i = 1; i <= 6; i++) canvas.dispatchEvent(new PointerEvent("pointermove", { ...at(200 + 40 * i, 200 + 25 * i), button: -1, buttons: 1 }));
  canvas.dispatchEvent(new PointerEvent("pointerup", { ...at(440, 350), button: 0, buttons: 0 }));
  return window.__qs.engine.count();`;

describe("the desktop program", () => {
  test("opens one window with the workspace from its compiled-in files; a drawn scene is there after a restart", async () => {
    const p = profile();
    const first = launch(p);
    await first.ready();
    const probe = await first.connect();
    const win = await probe.request<{ title: string; width: number; height: number; x: number; y: number; screen: { width: number; height: number }; dark: boolean; icon: number }>({ op: "window" });
    assert.equal(win.title, "Quilora Sketch");
    assert.deepEqual([win.width, win.height], [1440, 900]);
    assert.deepEqual([win.x, win.y], [(win.screen.width - 1440) / 2, (win.screen.height - 900) / 2], "centred");
    assert.equal(win.dark, true, "the dark variant of the frame");
    assert.equal(win.icon, 32);
    const shrunk = await probe.request<{ width: number; height: number }>({ op: "resize", width: 500, height: 400 });
    assert.deepEqual([shrunk.width, shrunk.height], [900, 600], "no smaller than 900 × 600");
    await probe.request({ op: "resize", width: 1440, height: 900 });

    const page = await first.eval<{ href: string; violations: string[]; errors: string[]; home: boolean; engine: boolean }>(`
      return { href: location.href, violations: window.__qsProbe.violations, errors: window.__qsProbe.errors,
               home: !!document.querySelector(".home-overlay .home-empty"), engine: !!window.__qs.module };`);
    assert.equal(page.href, "quilora://app/index.html");
    assert.deepEqual(page.violations, [], "nothing the page needs is refused by its policy");
    assert.deepEqual(page.errors, []);
    assert.equal(page.home, true, "the first start without scenes shows the home screen");
    assert.equal(page.engine, true, "the engine's WebAssembly module runs");
    assert.equal(await first.eval("return await window.__quiloraShell.invoke('take_launch_file')"), null);
    await assert.rejects(first.eval("return await window.__quiloraShell.invoke('plugin:window|set_title', { title: 'x' })"), /Command plugin:window\|set_title not allowed by ACL/);
    await assert.rejects(first.eval("return await window.__quiloraShell.invoke('plugin:fs|read_text_file', { path: '/etc/passwd' })"), /forbidden path: \/etc\/passwd/);
    assert.equal((await probe.request<{ title: string }>({ op: "window" })).title, "Quilora Sketch");

    await first.eval(`document.querySelector(".home-empty button").click(); return true`);
    await until(() => first.eval<boolean>(`return !document.querySelector(".home-overlay") && !!document.querySelector(".workspace-host > canvas")`), "the new scene");
    assert.equal(await first.eval<number>(DRAW_RECT), 1);
    await until(async () => {
      const list = await first.eval<Array<{ scene: { objects: unknown[] } | null }> | null>(STORED_SCENES);
      return list?.length === 1 && list[0]!.scene?.objects.length === 1 && (await first.eval<string>("return window.__qs.app.saveState()")) === "saved";
    }, "the drawn rectangle stored");
    const closed = await first.close();
    assert.equal(closed.code, 0, "closing the window ends the program with code 0");

    const second = launch(p);
    await second.ready();
    await until(() => second.eval<boolean>("return window.__qs.engine.count() === 1"), "the stored rectangle loaded");
    const after = await second.eval<{ home: boolean; objects: Array<{ type?: string }> }>(`
      const list = await (async () => {${STORED_SCENES}})();
      return { home: !!document.querySelector(".home-overlay"), objects: list[0].scene.objects };`);
    assert.equal(after.home, false);
    assert.equal(after.objects.length, 1);
  });

  test("started with a sketch file, the page opens it once as a scene", async () => {
    const p = profile();
    const file = writeSketch(p, "docs/Plan.QuiloraSketch", "\uFEFF" + sketch("Plan"));
    const program = launch(p, ["--unknown", file, writeSketch(p, "docs/other.quilorasketch", sketch("other"))]);
    await program.ready();
    await until(async () => (await opened(program)).length === 1, "the launch file opened");
    assert.deepEqual(await opened(program), ["Plan"], "the text read, its byte-order mark dropped");
    assert.equal(await program.eval("return !!document.querySelector('.home-overlay')"), false, "the home screen closed");
    assert.equal(await program.eval("return await window.__quiloraShell.invoke('take_launch_file')"), null, "only once");

    // Outside pages never open inside the window that carries the bridge.
    assert.equal(await program.eval("return window.open('https://example.com/') === null"), true);
    await program.eval(`location.href = "https://example.com/elsewhere"; return true`);
    await until(async () => (await refused(program)).some((r) => r.view === "main" && r.uri === "https://example.com/elsewhere"), "the navigation refused");
    assert.equal(await program.eval("return location.href"), "quilora://app/index.html");
  });

  test("an empty launch file opens nothing", async () => {
    const p = profile();
    const program = launch(p, [writeSketch(p, "empty.quilorasketch", "")]);
    // Ready once the launch file has been taken and handled.
    await program.ready();
    assert.deepEqual(await opened(program), []);
    assert.deepEqual(await shownToasts(program), [], "no toast for an empty launch file");
    assert.equal(await program.eval("return await window.__quiloraShell.invoke('take_launch_file')"), null);
  });

  test("a later start from another folder hands its file over with a relative path and ends with code 0", async () => {
    const p = profile();
    const program = launch(p);
    await program.ready();
    writeSketch(p, "elsewhere/sub/two.quilorasketch", sketch("two"));
    writeSketch(p, "sub/two.quilorasketch", sketch("wrong folder"));
    const later = await startAndWait(p, ["sub/two.quilorasketch"], path.join(p.dir, "elsewhere"));
    assert.equal(later.code, 0, later.stderr);
    await until(async () => (await opened(program)).length === 1, "the forwarded file");
    assert.deepEqual(await opened(program), ["two"]);

    // Nothing is sent for starts without a sketch file; each still ends with code 0.
    for (const args of [[], ["notes.txt"]]) {
      assert.equal((await startAndWait(p, args, p.dir)).code, 0);
    }
    // A byte-order mark is dropped; an empty file arrives as the empty
    // text, which is no sketch file.
    assert.equal((await startAndWait(p, [writeSketch(p, "bom.quilorasketch", "\uFEFF" + sketch("bom"))])).code, 0);
    await until(async () => (await opened(program)).length === 2, "the file with a byte-order mark");
    assert.equal((await startAndWait(p, [writeSketch(p, "empty.quilorasketch", "")])).code, 0);
    await until(async () => (await shownToasts(program)).includes("empty.quilorasketch is not a Quilora Sketch file"), "the toast of the empty file");
    assert.deepEqual(await opened(program), ["two", "bom"]);
  });

  test("a large file arrives whole", async () => {
    const p = profile();
    const program = launch(p);
    await program.ready();
    const pad = "x".repeat(24 * 1024 * 1024) + "é\u2028\"\\";
    const big = JSON.stringify({ name: "Big", scene: null, pad });
    assert.equal((await startAndWait(p, [writeSketch(p, "big.quilorasketch", big)])).code, 0);
    await until(async () => (await opened(program)).length === 1, "the large file");
    const got = await program.eval<{ length: number; tail: string }>(`const list = await (async () => {${STORED_SCENES}})(); const t = list[0].pad; return { length: t.length, tail: t.slice(-8) }`);
    assert.deepEqual(got, { length: pad.length, tail: pad.slice(-8) });
  });

  // Files no start can open, as the user names them, and the toast each
  // gets in the running window.
  function badFiles(p: Profile): Array<{ what: string; file: Arg; toast: string }> {
    const folder = path.join(p.dir, "bad/folder.quilorasketch");
    mkdirSync(folder, { recursive: true });
    const fifo = path.join(p.dir, "bad/pipe.quilorasketch");
    if (!existsSync(fifo)) execFileSync("mkfifo", [fifo]);
    const zero = path.join(p.dir, "bad/zero.quilorasketch");
    if (!existsSync(zero)) symlinkSync("/dev/zero", zero);
    const huge = writeSketch(p, "bad/huge.quilorasketch", "");
    truncateSync(huge, 256 * 1024 * 1024 + 1);
    return [
      { what: "a folder", file: folder, toast: "folder.quilorasketch is not a file" },
      { what: "a FIFO", file: fifo, toast: "pipe.quilorasketch is not a file" },
      { what: "/dev/zero", file: zero, toast: "zero.quilorasketch is not a file" },
      { what: "a file over the size limit", file: huge, toast: "huge.quilorasketch is larger than 256 MB, the most a sketch file may hold" },
      { what: "a missing file", file: path.join(p.dir, "bad/missing.quilorasketch"), toast: "missing.quilorasketch could not be read" },
      { what: "bytes that are not UTF-8", file: writeSketch(p, "bad/latin1.quilorasketch", Buffer.from('{"scene":null,"name":"caf\xe9"}', "latin1")), toast: "latin1.quilorasketch is not a Quilora Sketch file" },
      { what: "text that is not JSON", file: writeSketch(p, "bad/notes.quilorasketch", "just notes"), toast: "notes.quilorasketch is not a Quilora Sketch file" },
      { what: "JSON that is not a sketch", file: writeSketch(p, "bad/bare.quilorasketch", JSON.stringify({ version: "7.4.0", objects: [] })), toast: "bare.quilorasketch is not a Quilora Sketch file" },
      {
        // A sketch file, whose name the page could not give back.
        what: "a name that is not UTF-8",
        file: writeSketchNamed(p, "bad", Buffer.from("caf\xe9.quilorasketch", "latin1"), sketch("Latin")),
        toast: "caf\uFFFD.quilorasketch cannot be opened: its name is not UTF-8 text",
      },
    ];
  }

  // What the user has: the stored scenes and what the window shows. The
  // page writes the scene shown back every 30 seconds, under a new time
  // and with a new thumbnail; both are left out.
  async function workspaceState(program: Program): Promise<unknown> {
    return program.eval(`
      const list = await (async () => {${STORED_SCENES}})();
      return { stored: list.map(({ modified, thumb, ...kept }) => kept), shown: window.__qs.engine.toSceneJSON(), active: document.querySelector('input[aria-label="Scene name"]')?.value ?? null,
               home: !!document.querySelector(".home-overlay") };`);
  }

  // The kept scene, as the engine writes it back.
  const KEPT = sketch("Kept", { version: "7.4.0", objects: [], background: "transparent" });

  test("a first start with a file it cannot open: one toast naming the file and why, nothing stored", async () => {
    const p = profile();
    const setup = launch(p, [writeSketch(p, "kept.quilorasketch", KEPT)]);
    await setup.ready();
    await until(async () => (await opened(setup)).length === 1 && (await setup.eval<string>("return window.__qs.app.saveState()")) === "saved", "the kept scene stored");
    const kept = await workspaceState(setup);
    await setup.close();
    for (const c of badFiles(p)) {
      const program = launch(p, [c.file]);
      // Ready once the launch file has been taken and answered.
      await program.ready();
      assert.deepEqual(await shownToasts(program), [c.toast], c.what);
      assert.deepEqual(await workspaceState(program), kept, `${c.what}: the workspace as it was`);
      assert.equal((await program.close()).code, 0);
    }
  });

  test("a later start with a file it cannot open: one toast in the running window, which stays as it was", async () => {
    const p = profile();
    const program = launch(p, [writeSketch(p, "kept.quilorasketch", KEPT)]);
    await program.ready();
    await until(async () => (await opened(program)).length === 1 && (await program.eval<string>("return window.__qs.app.saveState()")) === "saved", "the kept scene stored");
    const kept = await workspaceState(program);
    for (const c of badFiles(p)) {
      const before = (await shownToasts(program)).length;
      assert.equal((await startAndWait(p, [c.file])).code, 0, c.what);
      // The later start ended once the running one had taken its file; the
      // answer is on its way to the page.
      await until(async () => (await shownToasts(program)).length > before, `${c.what}: the toast`);
      assert.deepEqual((await shownToasts(program)).slice(before), [c.toast], c.what);
      assert.deepEqual(await workspaceState(program), kept, `${c.what}: the window and the stored scenes as they were`);
    }
  });

  test("the launch file opens after a session start that failed; the stored list is kept as it was", async () => {
    const p = profile();
    const setup = launch(p);
    await setup.ready();
    // A stored list the workspace cannot read.
    await setup.eval(`
      await new Promise((resolve, reject) => {
        const open = indexedDB.open("quilora-sketch");
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const tx = open.result.transaction("workspace", "readwrite");
          tx.objectStore("workspace").put({ broken: true }, "scenes");
          tx.oncomplete = () => { open.result.close(); resolve(true); };
          tx.onerror = () => reject(tx.error);
        };
      });
      return true;`);
    await setup.close();
    const program = launch(p, [writeSketch(p, "rescued.quilorasketch", sketch("Rescued", { version: "7.4.0", objects: [{ type: "Rect", qsKind: "rect", qsId: "rescued1", left: 10, top: 10, width: 50, height: 40 }], background: "transparent" }))]);
    await program.ready();
    const toasts = await shownToasts(program);
    assert.ok(toasts.includes("Could not open stored scenes. Your stored workspace has been kept."), toasts.join(" | "));
    await until(() => program.eval<boolean>(`return window.__qs.engine.count() === 1 && document.querySelector('input[aria-label="Scene name"]')?.value === "Rescued"`), "the launch file shown");
    assert.equal(await program.eval("return !!document.querySelector('.home-overlay')"), false);
    assert.deepEqual(await program.eval(STORED_SCENES), { broken: true }, "the stored list untouched");
  });

  test("a sketch file chosen in the open dialog opens; one that is not UTF-8 is refused by name", async () => {
    const p = profile();
    const program = launch(p);
    await program.ready();
    const cases = [
      { file: writeSketch(p, "picked/Chosen.quilorasketch", "\uFEFF" + sketch("Chosen")), opened: ["Chosen"], toast: "Imported sketch" },
      { file: writeSketch(p, "picked/latin1.quilorasketch", Buffer.from('{"scene":null,"name":"caf\xe9"}', "latin1")), opened: ["Chosen"], toast: "latin1.quilorasketch is not a Quilora Sketch file" },
    ];
    for (const c of cases) {
      const before = (await shownToasts(program)).length;
      await program.eval("window.__qs.app.openSketchFile(); return true");
      const dialog = await untilFileDialog(program);
      assert.equal(dialog.action, "open");
      assert.deepEqual(dialog.filters, [{ name: "Quilora Sketch", patterns: ["*.[qQ][uU][iI][lL][oO][rR][aA][sS][kK][eE][tT][cC][hH]"] }]);
      await answerFileDialog(program, { path: c.file });
      await until(async () => (await shownToasts(program)).slice(before).includes(c.toast), `the toast ${c.toast}`);
      assert.deepEqual(await opened(program), c.opened);
    }
  });

  test("a file handed over while the program starts waits until the page listens", async () => {
    const p = profile();
    const program = launch(p);
    // The running instance exists (its probe is open) but its page is not loaded yet.
    await until(async () => existsSync(p.socket), "the window");
    assert.equal((await startAndWait(p, [writeSketch(p, "early.quilorasketch", sketch("early"))])).code, 0);
    await program.ready();
    await until(async () => (await opened(program)).length === 1, "the early file");
    assert.deepEqual(await opened(program), ["early"]);
  });

  // Without a session bus (none reachable, as on a bare X or Wayland
  // login), with the lock in the runtime folder or, without one, in the
  // user's data folder.
  for (const where of ["the runtime folder", "the data folder"]) {
    test(`without a session bus, two starts give one window and the second file opens in it (lock in ${where})`, async () => {
      const p = profile();
      const env = { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus", ...(where === "the data folder" ? { XDG_RUNTIME_DIR: "" } : {}) };
      const first = launch(p, [writeSketch(p, "one.quilorasketch", sketch("one"))], undefined, env);
      await first.ready();
      await until(async () => (await opened(first)).length === 1, "the first file");
      const second = await startAndWait(p, [writeSketch(p, "two.quilorasketch", sketch("two"))], p.dir, 120_000, env);
      assert.equal(second.code, 0, second.stderr);
      assert.doesNotMatch(second.stderr, /running without a single instance/);
      await until(async () => (await opened(first)).length === 2, "the second file in the first window");
      assert.deepEqual(await opened(first), ["one", "two"]);
      const lock = where === "the data folder" ? path.join(p.dir, "data/com.hollowquay.quilorasketch") : path.join(p.runtime, "com.hollowquay.quilorasketch");
      assert.ok(existsSync(path.join(lock, "instance.lock")), `the lock in ${lock}`);
      // Closed, it leaves nothing that keeps the next start out.
      assert.equal((await first.close()).code, 0);
      const third = launch(p, [], undefined, env);
      await third.ready();
      assert.equal(third.child.exitCode, null, "the next start runs");
    });
  }

  test("a start that cannot run its shell ends with a message and code 101", async () => {
    const p = profile();
    const exit = await launch(p, [], undefined, { DISPLAY: "", WAYLAND_DISPLAY: "" }).exited;
    assert.equal(exit.code, 101);
    assert.match(exit.stderr, /error while running the shell application: cannot open the display/);
  });

  test("fifty starts at once: one runs, the others hand over, every file arrives exactly once", async () => {
    const p = profile();
    const texts = Array.from({ length: 50 }, (_, i) => sketch(`file ${i}`));
    const files = texts.map((t, i) => writeSketch(p, `many/${i}.quilorasketch`, t));
    const programs = files.map((f) => launch(p, [f]));
    const exits = await until(async () => {
      const done = await Promise.all(programs.map((pr) => Promise.race([pr.exited.then((e) => e), new Promise<null>((r) => setTimeout(() => r(null), 0))])));
      const ended = done.filter((e) => e !== null);
      return ended.length === 49 ? ended : null;
    }, "49 starts handing over");
    assert.ok(exits.every((e) => e!.code === 0), JSON.stringify(exits.map((e) => [e!.code, e!.stderr.slice(0, 200)])));
    const primary = programs.find((pr) => pr.child.exitCode === null)!;
    await primary.ready();
    await until(async () => (await opened(primary)).length >= 50, "all fifty files");
    // Every later start has ended, so everything it handed over has been
    // sent; once the workspace has stored all it opened, no file came twice.
    await until(() => primary.eval<boolean>(`return window.__qs.app.saveState() === "saved"`), "the opened files stored");
    const names = Array.from({ length: 50 }, (_, i) => `file ${i}`);
    assert.deepEqual([...(await opened(primary))].sort(), names.sort());
  });
});
