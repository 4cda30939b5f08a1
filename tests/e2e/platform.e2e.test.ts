// The page's platform object in a real browser.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import type { PagePlatform } from "../../workspace/engine/platform";
import { startHarness, type Harness } from "./harness";

describe("the page platform", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness();
    await h.page.goto(`${h.origin}/`);
    await h.page.waitForFunction(() => typeof window.__qs === "object");
    await h.page.evaluate(() => window.__qs.ready);
  });
  after(async () => {
    await h?.close();
  });

  test("the workspace starts on an empty canvas, painted with the paper", async () => {
    const got = await h.page.evaluate(() => {
      const grid = document.querySelector<HTMLCanvasElement>(".workspace-grid")!;
      const [r, g, b, a] = grid.getContext("2d")!.getImageData(3, 3, 1, 1).data;
      return { error: window.__qs.lastError, count: window.__qs.engine?.count(), paper: [r, g, b, a] };
    });
    assert.deepEqual(got, { error: "", count: 0, paper: [0, 0, 0, 255] });
  });

  test("graphemes are extended grapheme clusters", async () => {
    const cases: [string, string[]][] = [
      ["", []],
      ["abc", ["a", "b", "c"]],
      ["e\u0301x", ["e\u0301", "x"]],
      ["👍🏽!", ["👍🏽", "!"]],
      ["👨‍👩‍👧🇯🇵", ["👨‍👩‍👧", "🇯🇵"]],
      ["\r\n", ["\r\n"]],
    ];
    const got = await h.page.evaluate((texts) => texts.map((t) => window.__qs.engine!.platform.graphemes(t)), cases.map((c) => c[0]));
    assert.deepEqual(got, cases.map((c) => c[1]));
  });

  test("measureText measures in the given font", async () => {
    const got = await h.page.evaluate(() => {
      const p = window.__qs.engine!.platform;
      return {
        one: p.measureText("20px sans-serif", "W"),
        four: p.measureText("20px sans-serif", "WWWW"),
        double: p.measureText("40px sans-serif", "W"),
        empty: p.measureText("20px sans-serif", ""),
        narrow: p.measureText("20px sans-serif", "i"),
      };
    });
    assert.ok(got.one > 5, `W is ${got.one}px`);
    assert.ok(Math.abs(got.four - 4 * got.one) < 0.5, JSON.stringify(got));
    assert.ok(Math.abs(got.double - 2 * got.one) < 0.5, JSON.stringify(got));
    assert.ok(got.narrow < got.one, JSON.stringify(got));
    assert.equal(got.empty, 0);
  });

  test("randomBytes gives the count asked for, past one getRandomValues call", async () => {
    const got = await h.page.evaluate(() => {
      const p = window.__qs.engine!.platform;
      const big = p.randomBytes(100_000);
      const tail = big.subarray(65_536);
      return {
        lengths: [0, 1, 16, 100_000].map((n) => p.randomBytes(n).length),
        isBytes: big instanceof Uint8Array,
        tailDistinct: new Set(tail).size,
      };
    });
    assert.deepEqual(got.lengths, [0, 1, 16, 100_000]);
    assert.equal(got.isBytes, true);
    assert.ok(got.tailDistinct > 200, "bytes past the first 64 KiB are filled too");
  });

  test("decodePicture answers through pictureDecoded; releasePicture forgets", async () => {
    const requested: string[] = [];
    h.page.on("request", (r) => requested.push(r.url()));
    const got = await h.page.evaluate(async () => {
      const answers: number[][] = [];
      let waiting = 0;
      let done: () => void = () => {};
      const all = new Promise<void>((resolve) => (done = resolve));
      const fakeModule = {
        pictureDecoded: (id: number, handle: number, w: number, h: number) => {
          answers.push([id, handle, w, h]);
          if (--waiting === 0) done();
        },
      };
      const Platform = window.__qs.engine!.platform.constructor as new (m: () => unknown) => PagePlatform;
      const p = new Platform(() => fakeModule);
      const c = document.createElement("canvas");
      c.width = 3;
      c.height = 2;
      const png = c.toDataURL("image/png");
      const svg = "data:image/svg+xml," + encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" width="7" height="5"/>');
      const requests: [number, string][] = [
        [11, png],
        [12, "data:image/png;base64,AAAA"],
        [13, "http://127.0.0.1:9/picture.png"],
        [14, svg],
        [15, "DATA:" + png.slice(5)],
      ];
      waiting = requests.length;
      for (const [id, url] of requests) p.decodePicture(id, url);
      await all;
      answers.sort((a, b) => a[0]! - b[0]!);
      const handles = answers.map((a) => a[1]!).filter((x) => x > 0);
      const drawable = handles.map((x) => p.picture(x) !== undefined);
      p.releasePicture(handles[0]!);
      return { answers, drawable, afterRelease: p.picture(handles[0]!) === undefined, kept: p.pictureCount() };
    });
    const [png, bad, remote, svg, upper] = got.answers;
    assert.deepEqual([png![0], png![2], png![3]], [11, 3, 2]);
    assert.ok(png![1]! > 0);
    assert.deepEqual(bad, [12, -1, 0, 0]);
    assert.deepEqual(remote, [13, -1, 0, 0]);
    assert.deepEqual([svg![0], svg![2], svg![3]], [14, 7, 5]);
    assert.deepEqual([upper![0], upper![2], upper![3]], [15, 3, 2]);
    const handles = [png![1], svg![1], upper![1]];
    assert.equal(new Set(handles).size, 3, "each picture gets its own handle");
    assert.deepEqual(got.drawable, [true, true, true]);
    assert.equal(got.afterRelease, true);
    assert.equal(got.kept, 2);
    assert.deepEqual(requested.filter((u) => u.includes("picture.png")), [], "a non-data URL is never fetched");
  });

  test("requestRender reaches the page's callback", async () => {
    const got = await h.page.evaluate(() => {
      const Platform = window.__qs.engine!.platform.constructor as new (m: () => unknown) => PagePlatform;
      const p = new Platform(() => undefined);
      let calls = 0;
      p.requestRender(); // no callback yet: nothing happens
      p.onRenderRequest(() => calls++);
      p.requestRender();
      p.requestRender();
      return calls;
    });
    assert.equal(got, 2);
  });
});
