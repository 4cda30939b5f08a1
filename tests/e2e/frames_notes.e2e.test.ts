// Frames with their captions on screen, and sticky notes placed, edited in
// the note editor and recoloured.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { drag, nextFrame, openWorkspace, records, screenOf, type Point } from "./workspace";

// How many pixels of the drawing area's canvas in the rectangle are not
// fully transparent.
function paintedIn(h: Harness, [x, y]: Point, w: number, hgt: number): Promise<number> {
  return h.page.evaluate(
    ({ x, y, w, hgt }) => {
      const canvas = document.querySelector<HTMLCanvasElement>(".workspace-host > canvas")!;
      const data = canvas.getContext("2d")!.getImageData(Math.round(x), Math.round(y), w, hgt).data;
      let n = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i]! > 0) n++;
      return n;
    },
    { x, y, w, hgt },
  );
}

describe("frames and sticky notes", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  test("a frame's caption sits above it, moves with the view and never reaches a region picture", async () => {
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.engine!.setTool("frame"));
    await drag(h.page, [300, 300], [600, 500]);
    await drag(h.page, [700, 300], [900, 450]);
    const frames = (await records(h.page)).filter((r) => r.qsKind === "frame");
    assert.deepEqual(
      frames.map((f) => [f.qsFrameName, f.qsFrameIndex]),
      [
        ["Frame 2", 2],
        ["Frame 1", 1],
      ],
    );
    await h.page.evaluate(() => window.__qs.engine!.setTool("select"));
    await nextFrame(h.page);
    // The caption band: the 12 px above the frame's top, less the 4 px gap.
    const band = async (): Promise<number> => {
      const [x, y] = await screenOf(h.page, [300, 300]);
      return paintedIn(h, [x, y - 17], 50, 12);
    };
    assert.ok((await band()) > 20, "the caption is drawn above the frame");
    assert.equal(await paintedIn(h, [300, 230], 50, 12), 0, "nothing higher up");

    await h.page.evaluate(() => window.__qs.engine!.setZoom(0.5));
    await nextFrame(h.page);
    const [x] = await screenOf(h.page, [300, 300]);
    assert.notEqual(x, 300);
    assert.ok((await band()) > 20, "the caption followed the view");
    assert.equal(await paintedIn(h, [300, 283], 50, 12), 0, "and left its old place");

    // A region picture of the frame and the space above it.
    const painted = await h.page.evaluate(async () => {
      const url = window.__qs.engine!.renderRegionPng({ left: 280, top: 250, width: 340, height: 270 }, 1);
      const img = new Image();
      img.src = url;
      await img.decode();
      const c = new OffscreenCanvas(img.width, img.height);
      const ctx = c.getContext("2d")!;
      ctx.drawImage(img, 0, 0);
      // Scene rows 280..296 above the frame's top at 300.
      const data = ctx.getImageData(0, 30, img.width, 16).data;
      let n = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i]! > 0) n++;
      return n;
    });
    assert.equal(painted, 0);
  });

  test("a sticky note is placed, edited in the note editor and recoloured", async () => {
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.engine!.insertStarter("note"));
    let note = (await records(h.page)).find((r) => r.qsKind === "note")!;
    assert.ok(note, "the note is there");
    assert.equal((note.qsId as string).length, 10);
    const [cx, cy] = await screenOf(h.page, [(note.left as number) + 115, (note.top as number) + 100]);
    const [left, top] = await h.page.evaluate(() => {
      const r = document.querySelector(".workspace-host")!.getBoundingClientRect();
      return [r.left, r.top];
    });
    await h.page.mouse.dblclick(left + cx, top + cy);
    const dialog = h.page.getByRole("dialog", { name: "A thought worth keeping" });
    await dialog.waitFor();
    const area = dialog.getByRole("textbox", { name: "Sticky note text" });
    assert.equal(await area.inputValue(), "A thought worth\nkeeping.");
    await area.fill("Ship the small thing first, then listen.");
    await dialog.getByRole("button", { name: "Save thought" }).click();
    await dialog.waitFor({ state: "detached" });
    const text = (): Promise<string> =>
      h.page.evaluate(() => {
        const e = window.__qs.engine!;
        return e.noteText(e.getSelection()[0] ?? { index: e.count() - 1, id: "", kind: "note" });
      });
    assert.equal(await text(), "Ship the small thing first, then listen.");

    await h.page.evaluate(() => {
      const e = window.__qs.engine!;
      e.recolorNote({ index: e.count() - 1, id: "", kind: "note" }, "#b7ccef");
    });
    note = (await records(h.page)).find((r) => r.qsKind === "note")!;
    const members = note.objects as { type: string; fill: string }[];
    assert.equal(members[0]!.fill, "#b7ccef");
    // Both are single undo steps.
    await h.page.evaluate(() => window.__qs.engine!.undo());
    note = (await records(h.page)).find((r) => r.qsKind === "note")!;
    assert.equal((note.objects as { fill: string }[])[0]!.fill, "#eed48c");
  });
});
