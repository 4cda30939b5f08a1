// Native file drops onto the desktop program's window: a second X client
// (drag_files.py) drags files with real pointer input through the toolkit's
// drag and drop; the pictures come in around the point they were dropped at.
// Pictures over their size, dropped or picked, are refused by it.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFileSync, truncateSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { MAX_PICTURE_FILE_BYTES, PICTURE_TOO_LARGE } from "../../store/limits";
import { DIST, Profile, ROOT, start, until, type Program } from "./shell";
import { answerFileDialog, screenShot, shownToasts, untilFileDialog, untilToast } from "./workspace";

function drag(program: Program, x: number, y: number, files: string[]): Promise<string> {
  return new Promise((resolve, reject) => {
    const child = spawn("/usr/bin/python3", [path.join(ROOT, "tests/desktop/drag_files.py"), String(x), String(y), ...files.map((f) => `file://${f}`)], {
      env: program.profile.env(),
      stdio: ["ignore", "pipe", "pipe"],
    });
    let out = "";
    let err = "";
    child.stdout.setEncoding("utf8").on("data", (d: string) => (out += d));
    child.stderr.setEncoding("utf8").on("data", (d: string) => (err += d));
    child.once("error", reject);
    child.once("exit", (code) => (code === 0 ? resolve(out.trim()) : reject(new Error(`drag_files.py ended with ${code}: ${err.slice(-400)}`))));
  });
}

describe("native file drops", () => {
  const profile = new Profile();
  let program: Program;
  before(async () => {
    program = start(profile);
    await program.ready();
    await program.eval(`document.querySelector(".home-empty button").click(); return true`);
    await until(() => program.eval<boolean>(`return !document.querySelector(".home-overlay")`), "the new scene");
  });
  after(async () => {
    program.kill();
    await program.exited;
    profile.remove();
  });

  test("two pictures dragged from another program come in around the drop point", async () => {
    const files = [path.join(profile.dir, "one.png"), path.join(profile.dir, "two.svg")];
    copyFileSync(path.join(DIST, "favicon.png"), files[0]!);
    writeFileSync(files[1]!, '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="#e03131"/></svg>');
    const win = await (await program.connect()).request<{ x: number; y: number }>({ op: "window" });
    assert.equal(await drag(program, win.x + 720, win.y + 450, files), "dropped");
    await untilToast(program, "Inserted 2 images");
    assert.equal(await program.eval<number>("return window.__qs.engine.count()"), 2);
    // The pictures lie around the drop point in the scene.
    const at = await program.eval<{ x: number; y: number; left: number; top: number; right: number; bottom: number }>(`
      const canvas = window.__qs.engine.canvas.getBoundingClientRect();
      const [a, , , d, e, f] = window.__qs.engine.viewport();
      const j = window.__qs.engine.toSceneJSON();
      const list = (typeof j === "string" ? JSON.parse(j) : j).objects;
      const box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
      for (const o of list) {
        box.left = Math.min(box.left, o.left); box.top = Math.min(box.top, o.top);
        box.right = Math.max(box.right, o.left + o.width * (o.scaleX ?? 1)); box.bottom = Math.max(box.bottom, o.top + o.height * (o.scaleY ?? 1));
      }
      return { x: (720 - canvas.left - e) / a, y: (450 - canvas.top - f) / d, ...box };`);
    assert.ok(at.left <= at.x && at.x <= at.right && at.top <= at.y && at.y <= at.bottom, JSON.stringify(at));
    await screenShot(program, "dropped-pictures");
  });

  test("a picture over its size, dropped or picked, is refused with the picture's message by its size alone", async () => {
    // Sparse files: over the picture's size, and over the host's own limit
    // of the files it reads for the page.
    for (const size of [MAX_PICTURE_FILE_BYTES + 1, 300 * 1024 * 1024]) {
      for (const how of ["dropped", "picked"]) {
        const file = path.join(profile.dir, `large-${size}-${how}.png`);
        writeFileSync(file, "");
        truncateSync(file, size);
        const before = (await shownToasts(program)).length;
        const count = await program.eval<number>("return window.__qs.engine.count()");
        if (how === "dropped") {
          const win = await (await program.connect()).request<{ x: number; y: number }>({ op: "window" });
          assert.equal(await drag(program, win.x + 720, win.y + 450, [file]), "dropped");
        } else {
          await program.eval(`document.querySelector('.drawing-dock [aria-label="Image / PDF (I)"]').click(); return true`);
          await untilFileDialog(program);
          await answerFileDialog(program, { path: file });
        }
        await until(async () => (await shownToasts(program)).length > before, `${how}, ${size} bytes: the toast`);
        assert.deepEqual((await shownToasts(program)).slice(before), [PICTURE_TOO_LARGE], `${how}, ${size} bytes`);
        assert.equal(await program.eval<number>("return window.__qs.engine.count()"), count, "nothing inserted");
      }
    }
  });
});
