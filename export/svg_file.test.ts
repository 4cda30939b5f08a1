// The SVG file of an export: fonts embedded where the writer marks, every
// picture key given its data URL escaped for its attribute, pictures the
// page does not hold left as they are.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { svgFile, svgPictureKeys } from "./svg_file";
import { fontFaceRule } from "./svg_fonts";

const A = "data:image/png;qs-picture=0a1b-1,";
const B = "data:image/svg+xml;qs-picture=0a1b-2,";
const UNKNOWN = "data:image/png;qs-picture=ffff-9,";

describe("the SVG file", () => {
  const text = `<svg><rect/><desc/><image href="${A}"/><image href="${B}"/><image href="${UNKNOWN}"/><image href="${A}"/></svg>`;
  const urls: Record<string, string> = { [A]: "data:image/png;base64,AAAA", [B]: "data:image/svg+xml,<svg a='1'>&\n</svg>" };

  test("the keys the text names, each once, in order", () => {
    assert.deepEqual(svgPictureKeys(text), [A, B, UNKNOWN]);
    assert.deepEqual(svgPictureKeys("<svg/>"), []);
  });

  const cases: { name: string; families: string[]; expected: string }[] = [
    {
      name: "without fonts",
      families: [],
      expected:
        `<svg><rect/><desc/><image href="data:image/png;base64,AAAA"/>` +
        `<image href="data:image/svg+xml,&lt;svg a=&apos;1&apos;&gt;&amp; &lt;/svg&gt;"/><image href="${UNKNOWN}"/>` +
        `<image href="data:image/png;base64,AAAA"/></svg>`,
    },
    {
      name: "with a font",
      families: ["Patrick Hand"],
      expected:
        `<svg><rect/><defs><style type="text/css"><![CDATA[${fontFaceRule("Patrick Hand", new Uint8Array([7]))}]]></style></defs><desc/>` +
        `<image href="data:image/png;base64,AAAA"/>` +
        `<image href="data:image/svg+xml,&lt;svg a=&apos;1&apos;&gt;&amp; &lt;/svg&gt;"/><image href="${UNKNOWN}"/>` +
        `<image href="data:image/png;base64,AAAA"/></svg>`,
    },
  ];
  for (const c of cases) {
    test(`${c.name}: the pictures' data in place of their keys`, async () => {
      const asked: string[][] = [];
      const file = await svgFile({ text, fontInsertAt: 12, fontFamilies: c.families }, async () => new Uint8Array([7]), async (keys) => {
        asked.push(keys);
        return keys.map((key) => urls[key] ?? key);
      });
      assert.equal(file.type, "image/svg+xml");
      assert.equal(await file.text(), c.expected);
      assert.deepEqual(asked, [[A, B, UNKNOWN]], "the pictures asked for once");
    });
  }

  test("a drawing without pictures asks for none; a missing font fails with its family", async () => {
    const file = await svgFile({ text: "<svg/>", fontInsertAt: 0, fontFamilies: [] }, async () => null, async () => assert.fail("no pictures to ask for"));
    assert.equal(await file.text(), "<svg/>");
    await assert.rejects(svgFile({ text, fontInsertAt: 12, fontFamilies: ["Patrick Hand"] }, async () => null, async (keys) => keys), {
      message: "Could not package font: Patrick Hand",
    });
  });
});
