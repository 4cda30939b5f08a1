// Pictures through the picker: decoded in the page, inserted in rows, clicked
// through where transparent, cropped and bordered.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import {
  canvasMouse,
  drawRect,
  nextFrame,
  openWorkspace,
  records,
  screenOf,
  selectedIds,
  stored,
  storedScenes,
  until,
  untilToast,
  type SceneRecord,
} from "./workspace";

interface PickedFile {
  name: string;
  mimeType: string;
  buffer: Buffer;
}

// A w x h picture drawn in the page: its left half opaque red, its right
// half transparent (JPEG has no transparency: white there).
async function picture(h: Harness, type: string, name: string, w: number, hgt: number): Promise<PickedFile> {
  const base64 = await h.page.evaluate(
    async ({ type, w, hgt }) => {
      const canvas = new OffscreenCanvas(w, hgt);
      const ctx = canvas.getContext("2d")!;
      ctx.fillStyle = "#ff0000";
      ctx.fillRect(0, 0, w / 2, hgt);
      const blob = await canvas.convertToBlob({ type });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = "";
      for (const b of bytes) text += String.fromCharCode(b);
      return btoa(text);
    },
    { type, w, hgt },
  );
  return { name, mimeType: type, buffer: Buffer.from(base64, "base64") };
}

const svg: PickedFile = {
  name: "mark.svg",
  mimeType: "image/svg+xml",
  buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80"><rect width="60" height="80" fill="#00f"/></svg>'),
};
const broken: PickedFile = { name: "broken.png", mimeType: "image/png", buffer: Buffer.from("this is no picture at all") };

// Chooses the files in the picker the image tool opens.
async function pick(h: Harness, files: PickedFile[]): Promise<void> {
  const chooser = h.page.waitForEvent("filechooser");
  await h.page.evaluate(() => window.__qs.app!.chooseTool("image"));
  await (await chooser).setFiles(files);
}

async function pictures(h: Harness): Promise<SceneRecord[]> {
  return (await records(h.page)).filter((r) => r.qsKind === "image");
}

describe("pictures", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  test("PNG, JPEG, WebP and SVG chosen in the picker come in as one row and a second", async () => {
    await openWorkspace(h);
    const files = [
      await picture(h, "image/png", "a.png", 2400, 1200),
      await picture(h, "image/jpeg", "b.jpg", 300, 200),
      await picture(h, "image/webp", "c.webp", 200, 100),
      svg,
    ];
    await pick(h, files);
    await untilToast(h.page, "Inserted 4 images");
    await until(async () => (await pictures(h)).length === 4, "four pictures");
    const made = await pictures(h);
    assert.deepEqual(
      made.map((r) => (r.qsMedia as { name: string }).name),
      ["a.png", "b.jpg", "c.webp", "mark.svg"],
    );
    // The wide one scaled to 1000 across; the rest at their size.
    assert.equal(made[0]!.width, 2400);
    assert.equal(made[0]!.scaleX, stored(1000 / 2400));
    assert.deepEqual([made[3]!.width, made[3]!.height, made[3]!.scaleX], [120, 80, 1]);
    // Rows of three, 32 apart; the fourth starts the next row at the left.
    assert.equal(made[1]!.left, (made[0]!.left as number) + 1000 + 32);
    assert.equal(made[1]!.top, made[0]!.top);
    assert.equal(made[3]!.left, made[0]!.left);
    assert.equal(made[3]!.top, (made[0]!.top as number) + 500 + 32);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.tool), "select");
    assert.equal((await selectedIds(h.page)).length, 4);
  });

  test("what is stored, copied and written out holds the picture's data, through edits, undo and a new start", async () => {
    await openWorkspace(h);
    const file = await picture(h, "image/png", "kept.png", 300, 200);
    const dataUrl = `data:image/png;base64,${file.buffer.toString("base64")}`;
    await pick(h, [file]);
    await untilToast(h.page, "Inserted 1 image");
    await h.page.evaluate(() => {
      const engine = window.__qs.engine!;
      engine.setImageBorder("#ff8800", 4);
      engine.setImageSize(150, null);
    });
    await h.page.evaluate(() => window.__qs.engine!.undo());
    const out = await h.page.evaluate(() => {
      const engine = window.__qs.engine!;
      engine.selectObjects([0]);
      const scene = engine.toSceneJSON().objects[0] as { src?: string; strokeWidth?: number };
      const captured = engine.captureSelection()[0] as { src?: string };
      const text = JSON.parse(engine.serialize()) as { objects: { src?: string }[] };
      const bytes = JSON.parse(new TextDecoder().decode(engine.sceneBytes())) as { objects: { src?: string }[] };
      return { scene: scene.src, border: scene.strokeWidth, captured: captured.src, text: text.objects[0]!.src, bytes: bytes.objects[0]!.src };
    });
    assert.deepEqual(out, { scene: dataUrl, border: 4, captured: dataUrl, text: dataUrl, bytes: dataUrl });
    // The autosave stores the data URL itself.
    await until(async () => (await storedScenes(h.page)).some((s) => s.scene?.objects?.[0]?.src === dataUrl && s.scene.objects[0].strokeWidth === 4), "the stored picture");
    // A copy pasted back, and the scene read again after a new start.
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.insertObjects(window.__qs.engine!.captureSelection())), 1);
    await openWorkspace(h, undefined, { keepScenes: true });
    await until(async () => (await pictures(h)).length >= 1, "the picture after a new start");
    const again = await pictures(h);
    assert.equal(again[0]!.src, dataUrl);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.selectedImage() === null), true);
    // It is drawn: the red half of the picture shows on the canvas.
    await h.page.evaluate(() => window.__qs.engine!.fitAll());
    await nextFrame(h.page);
    const red = await h.page.evaluate(() => {
      const canvas = [...document.querySelectorAll("canvas")].at(-1)!;
      const ctx = canvas.getContext("2d")!;
      const data = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      let n = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i]! > 200 && data[i + 1]! < 60 && data[i + 2]! < 60) n++;
      return n;
    });
    assert.ok(red > 100, `red pixels of the picture: ${red}`);
  });

  test("a broken file fails its whole batch with the decode message", async () => {
    await openWorkspace(h);
    await pick(h, [await picture(h, "image/png", "fine.png", 100, 100), broken]);
    await untilToast(h.page, "Could not decode one of these images. Try PNG, JPEG, WebP, or an unlocked PDF.");
    assert.equal((await pictures(h)).length, 0);
  });

  test("a press on a transparent area reaches what lies under the picture", async () => {
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.engine!.setStyle({ fill: "#00ff00", fillHatch: "solid", sloppiness: 0 }));
    await h.page.evaluate(() => window.__qs.engine!.setTool("rect"));
    await drawRect(h.page, [100, 80], [1000, 650]);
    const rectId = (await records(h.page))[0]!.qsId as string;
    await pick(h, [await picture(h, "image/png", "half.png", 400, 200)]);
    await until(async () => (await pictures(h)).length === 1, "the picture");
    const p = (await pictures(h))[0]!;
    await h.page.evaluate(() => window.__qs.engine!.selectObjects([]));
    await nextFrame(h.page);
    const left = p.left as number;
    const top = p.top as number;
    const mouse = canvasMouse(h.page);
    const transparent = await screenOf(h.page, [left + 300, top + 100]);
    await mouse.click(transparent[0], transparent[1]);
    assert.deepEqual(await selectedIds(h.page), [rectId]);
    const opaque = await screenOf(h.page, [left + 100, top + 100]);
    await mouse.click(opaque[0], opaque[1]);
    assert.deepEqual(await selectedIds(h.page), [p.qsId]);
  });

  test("crop and border on the selected picture", async () => {
    await openWorkspace(h);
    await pick(h, [await picture(h, "image/png", "crop.png", 400, 200)]);
    await until(async () => (await pictures(h)).length === 1, "the picture");
    const before = (await pictures(h))[0]!;
    await h.page.evaluate(() => window.__qs.engine!.cropImage({ top: 0.5, right: 0, bottom: 0, left: 0.1 }));
    let p = (await pictures(h))[0]!;
    assert.deepEqual([p.cropX, p.cropY, p.width, p.height], [40, 90, 360, 110]);
    assert.deepEqual(p.qsCrop, { top: 0.45, right: 0, bottom: 0, left: 0.1 });
    assert.deepEqual([p.left, p.top], [before.left, before.top]);
    assert.deepEqual(await h.page.evaluate(() => window.__qs.engine!.imageDisplaySize()), { w: 360, h: 110 });

    await h.page.evaluate(() => window.__qs.engine!.setImageBorder("#0000ff", 30));
    p = (await pictures(h))[0]!;
    assert.deepEqual([p.stroke, p.strokeWidth, p.strokeUniform], ["#0000ff", 24, true]);
    await h.page.evaluate(() => window.__qs.engine!.selectObjects([]));
    await nextFrame(h.page);
    // The picture stays in place (its box now holds the border's outer
    // half) and the border straddles its edge: blue just outside it.
    assert.equal(p.left, (before.left as number) - 12);
    const [x, y] = await screenOf(h.page, [(before.left as number) - 6, (before.top as number) + 50]);
    const pixel = await h.page.evaluate(
      ([x, y]) => {
        const canvas = document.querySelector<HTMLCanvasElement>(".workspace-host > canvas")!;
        return Array.from(canvas.getContext("2d")!.getImageData(Math.round(x), Math.round(y), 1, 1).data);
      },
      [x, y] as const,
    );
    assert.deepEqual(pixel.slice(0, 3), [0, 0, 255]);
    // All four 0: the whole picture again at the same corner.
    await h.page.evaluate(() => window.__qs.engine!.selectObjects([0]));
    await h.page.evaluate(() => window.__qs.engine!.cropImage({ top: 0, right: 0, bottom: 0, left: 0 }));
    p = (await pictures(h))[0]!;
    assert.deepEqual([p.cropX, p.cropY, p.width, p.height, p.left, p.top], [0, 0, 400, 200, (before.left as number) - 12, (before.top as number) - 12]);
  });

  // Enter and Shift+Enter in each size field, with the lock on and off, on
  // a 400 x 300 picture: the size asked for, one undo step each, and
  // nothing more when the field is left or made anew.
  const sizes: { field: "Width" | "Height"; value: string; shift: boolean; locked: boolean; want: { w: number; h: number } }[] = [
    { field: "Width", value: "200", shift: false, locked: true, want: { w: 200, h: 150 } },
    { field: "Width", value: "200", shift: true, locked: true, want: { w: 200, h: 300 } },
    { field: "Height", value: "100", shift: false, locked: true, want: { w: 133, h: 100 } },
    { field: "Height", value: "100", shift: true, locked: true, want: { w: 400, h: 100 } },
    { field: "Width", value: "200", shift: false, locked: false, want: { w: 200, h: 300 } },
    { field: "Width", value: "200", shift: true, locked: false, want: { w: 200, h: 300 } },
    { field: "Height", value: "100", shift: false, locked: false, want: { w: 400, h: 100 } },
    { field: "Height", value: "100", shift: true, locked: false, want: { w: 400, h: 100 } },
  ];
  test("the size fields: Enter and Shift+Enter in each, with the lock on and off, apply once", async () => {
    await openWorkspace(h);
    await pick(h, [await picture(h, "image/png", "size.png", 400, 300)]);
    await until(async () => (await pictures(h)).length === 1, "the picture");
    const position = () => h.page.evaluate(() => window.__qs.engine!.wasm!.historyPosition());
    const shown = () => h.page.evaluate(() => window.__qs.engine!.imageDisplaySize());
    const wrong: string[] = [];
    for (const c of sizes) {
      const name = `${c.field} ${c.value}${c.shift ? " Shift+Enter" : " Enter"}, lock ${c.locked ? "on" : "off"}`;
      await h.page.evaluate(() => {
        const engine = window.__qs.engine!;
        engine.selectObjects([]);
        engine.selectObjects([0]);
        engine.setImageSize(400, 300);
      });
      const field = h.page.getByRole("spinbutton", { name: c.field });
      await until(async () => (await h.page.getByRole("spinbutton", { name: "Width" }).inputValue()) === "400", `${name}: the fields show 400 x 300`);
      // The lock button shows the state it is in; a click switches it.
      const lock = h.page.locator('[data-row="picture-size"] button');
      if ((await lock.getAttribute("title")) !== (c.locked ? "Aspect locked" : "Aspect free")) await lock.click();
      assert.equal(await lock.getAttribute("title"), c.locked ? "Aspect locked" : "Aspect free", name);
      const before = await position();
      await field.fill(c.value);
      await h.page.keyboard.press(c.shift ? "Shift+Enter" : "Enter");
      // The fields are made anew with the new size; the old one's blur
      // comes then.
      await until(async () => (await h.page.getByRole("spinbutton", { name: "Width" }).inputValue()) === String(c.want.w), `${name}: the fields show the new size`);
      await nextFrame(h.page);
      // Leaving whatever has the focus now applies nothing either.
      await h.page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
      await nextFrame(h.page);
      const got = await shown();
      const steps = (await position()) - before;
      if (got?.w !== c.want.w || got?.h !== c.want.h || steps !== 1) wrong.push(`${name}: ${got?.w} x ${got?.h} in ${steps} steps`);
    }
    assert.deepEqual(wrong, []);
    // Leaving a field after typing applies the value, with the lock even
    // while Shift is held.
    await h.page.evaluate(() => window.__qs.engine!.setImageSize(400, 300));
    await until(async () => (await h.page.getByRole("spinbutton", { name: "Width" }).inputValue()) === "400", "400 x 300 again");
    const lock = h.page.locator('[data-row="picture-size"] button');
    if ((await lock.getAttribute("title")) !== "Aspect locked") await lock.click();
    await h.page.getByRole("spinbutton", { name: "Width" }).fill("100");
    await h.page.keyboard.down("Shift");
    await h.page.getByRole("spinbutton", { name: "Width" }).blur();
    await h.page.keyboard.up("Shift");
    await until(async () => (await shown())?.w === 100, "the width left applied");
    assert.deepEqual(await shown(), { w: 100, h: 75 });
  });
});
