// Native file drops onto the desktop program's window: a second X client
// (drag_files.py) drags files with real pointer input through the toolkit's
// drag and drop; the pictures come in around the point they were dropped at.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { DIST, Profile, ROOT, start, until, type Program } from "./shell";
import { screenShot, untilToast } from "./workspace";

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
});
