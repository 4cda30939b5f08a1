import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { Op, replayDisplayList, replayParts } from "./renderer";

type Matrix = { a: number; b: number; c: number; d: number; e: number; f: number };
type Entry = [string, ...unknown[]];

const IDENTITY: Matrix = { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 };

function multiply(m: Matrix, n: Matrix): Matrix {
  return {
    a: m.a * n.a + m.c * n.b,
    b: m.b * n.a + m.d * n.b,
    c: m.a * n.c + m.c * n.d,
    d: m.b * n.c + m.d * n.d,
    e: m.a * n.e + m.c * n.f + m.e,
    f: m.b * n.e + m.d * n.f + m.f,
  };
}

interface State {
  matrix: Matrix;
  props: Record<string, unknown>;
  dash: number[];
}

const PROPS = [
  "fillStyle",
  "strokeStyle",
  "lineWidth",
  "lineCap",
  "lineJoin",
  "miterLimit",
  "lineDashOffset",
  "globalAlpha",
  "globalCompositeOperation",
  "font",
  "textAlign",
  "textBaseline",
] as const;

// Enough colour syntax for these tests: hex, functional notation, names.
function isColourText(value: string): boolean {
  return /^(#[0-9a-f]{3,8}|(rgb|rgba|hsl|hsla)\(.*\)|[a-z]+)$/i.test(value);
}

// A 2-D context that records what is asked of it and keeps the state a real
// one keeps across save() and restore(). Paint calls record the transform
// and dash in force when they run.
class RecordingContext {
  log: Entry[] = [];
  state: State = {
    matrix: IDENTITY,
    props: { globalAlpha: 1, globalCompositeOperation: "source-over", lineWidth: 1 },
    dash: [],
  };
  stack: State[] = [];

  constructor() {
    for (const prop of PROPS) {
      Object.defineProperty(this, prop, {
        get: () => this.state.props[prop],
        set: (value: unknown) => {
          this.log.push(["set", prop, value]);
          // Like a real context, keep the old paint for a text that is no colour.
          if ((prop === "fillStyle" || prop === "strokeStyle") && typeof value === "string" && !isColourText(value)) return;
          this.state.props[prop] = value;
        },
      });
    }
  }

  private record(name: string, ...args: unknown[]): void {
    this.log.push([name, ...args]);
  }

  save(): void {
    this.record("save");
    this.stack.push({ matrix: this.state.matrix, props: { ...this.state.props }, dash: [...this.state.dash] });
  }
  restore(): void {
    this.record("restore");
    const top = this.stack.pop();
    if (top) this.state = top;
  }
  getTransform(): Matrix {
    return { ...this.state.matrix };
  }
  setTransform(m: Matrix): void {
    this.record("setTransform", { ...m });
    this.state.matrix = { ...m };
  }
  transform(a: number, b: number, c: number, d: number, e: number, f: number): void {
    this.record("transform", a, b, c, d, e, f);
    this.state.matrix = multiply(this.state.matrix, { a, b, c, d, e, f });
  }
  setLineDash(dash: number[]): void {
    this.record("setLineDash", [...dash]);
    this.state.dash = [...dash];
  }
  beginPath(): void {
    this.record("beginPath");
  }
  moveTo(x: number, y: number): void {
    this.record("moveTo", x, y);
  }
  lineTo(x: number, y: number): void {
    this.record("lineTo", x, y);
  }
  bezierCurveTo(...args: number[]): void {
    this.record("bezierCurveTo", ...args);
  }
  quadraticCurveTo(...args: number[]): void {
    this.record("quadraticCurveTo", ...args);
  }
  closePath(): void {
    this.record("closePath");
  }
  ellipse(...args: unknown[]): void {
    this.record("ellipse", ...args);
  }
  arc(...args: unknown[]): void {
    this.record("arc", ...args);
  }
  fill(rule?: string): void {
    this.record("fill", rule, { style: this.state.props.fillStyle });
  }
  stroke(): void {
    this.record("stroke", { matrix: { ...this.state.matrix }, dash: [...this.state.dash] });
  }
  fillRect(...args: number[]): void {
    this.record("fillRect", ...args, { style: this.state.props.fillStyle });
  }
  fillText(...args: unknown[]): void {
    this.record("fillText", ...args);
  }
  drawImage(...args: unknown[]): void {
    this.record("drawImage", ...args);
  }
  createPattern(picture: unknown, repetition: string): FakePattern {
    this.record("createPattern", picture, repetition);
    return new FakePattern(this.log);
  }
}

// Patterns compare equal to each other: the log is a private field.
class FakePattern {
  readonly #log: Entry[];
  constructor(log: Entry[]) {
    this.#log = log;
  }
  setTransform(m: Matrix): void {
    this.#log.push(["pattern.setTransform", { a: m.a, b: m.b, c: m.c, d: m.d, e: m.e, f: m.f }]);
  }
}

const PATTERN = new FakePattern([]);
const PICTURE = { picture: 7 };
const pictures = (handle: number) => (handle === 7 ? (PICTURE as unknown as CanvasImageSource) : undefined);

// Replays and returns what the replay did between its own outer save and
// restore.
function replay(ops: number[] | Float64Array, strings: string[] = [], ctx = new RecordingContext()): Entry[] {
  replayDisplayList(ctx as unknown as CanvasRenderingContext2D, ops, strings, pictures);
  const log = ctx.log;
  assert.deepEqual(log[0], ["save"], "the replay starts by saving the caller's state");
  assert.deepEqual(log[log.length - 1], ["restore"], "the replay ends by restoring the caller's state");
  return log.slice(1, -1);
}

describe("replayDisplayList maps each op onto the context", () => {
  const S = ["#123456", "evenodd-ignored", "multiply", "repeat-x", "12px serif", "Hello"];
  const cases: { name: string; ops: number[]; want: Entry[] }[] = [
    { name: "Transform", ops: [Op.Transform, 1, 2, 3, 4, 5, 6], want: [["transform", 1, 2, 3, 4, 5, 6]] },
    { name: "Composite", ops: [Op.Composite, 2], want: [["set", "globalCompositeOperation", "multiply"]] },
    {
      name: "path building",
      ops: [
        Op.BeginPath,
        Op.MoveTo, 1, 2,
        Op.LineTo, 3, 4,
        Op.CurveTo, 5, 6, 7, 8, 9, 10,
        Op.QuadTo, 11, 12, 13, 14,
        Op.ClosePath,
      ],
      want: [
        ["beginPath"],
        ["moveTo", 1, 2],
        ["lineTo", 3, 4],
        ["bezierCurveTo", 5, 6, 7, 8, 9, 10],
        ["quadraticCurveTo", 11, 12, 13, 14],
        ["closePath"],
      ],
    },
    {
      name: "Ellipse clockwise and anticlockwise",
      ops: [Op.Ellipse, 10, 20, 30, 40, 0, 3, 0, Op.Ellipse, 1, 2, 3, 4, 5, 6, 1],
      want: [
        ["ellipse", 10, 20, 30, 40, 0, 0, 3, false],
        ["ellipse", 1, 2, 3, 4, 0, 5, 6, true],
      ],
    },
    {
      name: "Ellipse with a negative or non-finite radius is skipped, zero is drawn",
      ops: [
        Op.Ellipse, 0, 0, -1, 5, 0, 1, 0,
        Op.Ellipse, 0, 0, 5, -1, 0, 1, 0,
        Op.Ellipse, 0, 0, NaN, 5, 0, 1, 0,
        Op.Ellipse, 0, 0, 5, Infinity, 0, 1, 0,
        Op.Ellipse, 0, 0, 0, 5, 0, 1, 0,
      ],
      want: [["ellipse", 0, 0, 0, 5, 0, 0, 1, false]],
    },
    {
      name: "FillColour nonzero and evenodd",
      ops: [Op.FillColour, 0, 0, Op.FillColour, 0, 1],
      want: [
        ["set", "fillStyle", "rgba(0,0,0,0)"],
        ["set", "fillStyle", "#123456"],
        ["fill", "nonzero", { style: "#123456" }],
        ["set", "fillStyle", "rgba(0,0,0,0)"],
        ["set", "fillStyle", "#123456"],
        ["fill", "evenodd", { style: "#123456" }],
      ],
    },
    {
      name: "FillPattern",
      ops: [Op.FillPattern, 7, 3, 2, 0, 0, 3, 10, 20, 1],
      want: [
        ["createPattern", PICTURE, "repeat-x"],
        ["pattern.setTransform", { a: 2, b: 0, c: 0, d: 3, e: 10, f: 20 }],
        ["set", "fillStyle", PATTERN],
        ["fill", "evenodd", { style: PATTERN }],
      ],
    },
    { name: "FillPattern of a missing picture", ops: [Op.FillPattern, 8, 3, 1, 0, 0, 1, 0, 0, 0], want: [] },
    {
      name: "Stroke with dashes",
      ops: [Op.Stroke, 0, 2.5, 1, 2, 7, 0, 3, 2, 4, 6],
      want: [
        ["set", "strokeStyle", "rgba(0,0,0,0)"],
        ["set", "strokeStyle", "#123456"],
        ["set", "lineWidth", 2.5],
        ["set", "lineCap", "round"],
        ["set", "lineJoin", "bevel"],
        ["set", "miterLimit", 7],
        ["setLineDash", [4, 6]],
        ["set", "lineDashOffset", 3],
        ["stroke", { matrix: IDENTITY, dash: [4, 6] }],
        ["setLineDash", []],
      ],
    },
    {
      name: "Stroke caps and joins",
      ops: [Op.Stroke, 0, 1, 2, 1, 4, 0, 0, 0, Op.Stroke, 0, 1, 0, 0, 4, 0, 0, 0],
      want: [
        ["set", "strokeStyle", "rgba(0,0,0,0)"],
        ["set", "strokeStyle", "#123456"],
        ["set", "lineWidth", 1],
        ["set", "lineCap", "square"],
        ["set", "lineJoin", "round"],
        ["set", "miterLimit", 4],
        ["setLineDash", []],
        ["set", "lineDashOffset", 0],
        ["stroke", { matrix: IDENTITY, dash: [] }],
        ["setLineDash", []],
        ["set", "strokeStyle", "rgba(0,0,0,0)"],
        ["set", "strokeStyle", "#123456"],
        ["set", "lineWidth", 1],
        ["set", "lineCap", "butt"],
        ["set", "lineJoin", "miter"],
        ["set", "miterLimit", 4],
        ["setLineDash", []],
        ["set", "lineDashOffset", 0],
        ["stroke", { matrix: IDENTITY, dash: [] }],
        ["setLineDash", []],
      ],
    },
    {
      name: "FillText aligns",
      ops: [Op.FillText, 5, 4, 10, 20, 0, 1, Op.FillText, 5, 4, 1, 2, 0, 2, Op.FillText, 5, 4, 1, 2, 0, 0],
      want: [
        ["set", "font", "12px serif"],
        ["set", "fillStyle", "rgba(0,0,0,0)"],
        ["set", "fillStyle", "#123456"],
        ["set", "textAlign", "center"],
        ["set", "textBaseline", "alphabetic"],
        ["fillText", "Hello", 10, 20],
        ["set", "font", "12px serif"],
        ["set", "fillStyle", "rgba(0,0,0,0)"],
        ["set", "fillStyle", "#123456"],
        ["set", "textAlign", "right"],
        ["set", "textBaseline", "alphabetic"],
        ["fillText", "Hello", 1, 2],
        ["set", "font", "12px serif"],
        ["set", "fillStyle", "rgba(0,0,0,0)"],
        ["set", "fillStyle", "#123456"],
        ["set", "textAlign", "left"],
        ["set", "textBaseline", "alphabetic"],
        ["fillText", "Hello", 1, 2],
      ],
    },
    {
      name: "DrawPicture",
      ops: [Op.DrawPicture, 7, 1, 2, 3, 4, 5, 6, 7, 8],
      want: [["drawImage", PICTURE, 1, 2, 3, 4, 5, 6, 7, 8]],
    },
    {
      name: "DrawPicture of a missing picture or with a zero size",
      ops: [
        Op.DrawPicture, 8, 0, 0, 1, 1, 0, 0, 1, 1,
        Op.DrawPicture, 7, 0, 0, 0, 1, 0, 0, 1, 1,
        Op.DrawPicture, 7, 0, 0, 1, 0, 0, 0, 1, 1,
        Op.DrawPicture, 7, 0, 0, 1, 1, 0, 0, 0, 1,
        Op.DrawPicture, 7, 0, 0, 1, 1, 0, 0, 1, 0,
      ],
      want: [],
    },
    {
      name: "FillRect",
      ops: [Op.FillRect, 1, 2, 3, 4, 0],
      want: [
        ["set", "fillStyle", "rgba(0,0,0,0)"],
        ["set", "fillStyle", "#123456"],
        ["fillRect", 1, 2, 3, 4, { style: "#123456" }],
      ],
    },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.deepEqual(replay(c.ops, S), c.want);
    });
  }

  test("the same list as a Float64Array replays the same", () => {
    const ops = [Op.BeginPath, Op.MoveTo, 1.5, -2, Op.LineTo, 3, 4, Op.Stroke, 0, 2, 0, 0, 4, 1, 0, 1, 5, Op.FillRect, 0, 0, 1, 1, 0];
    assert.deepEqual(replay(Float64Array.from(ops), S), replay(ops, S));
  });
});

describe("replayDisplayList grids", () => {
  const TAU = 2 * Math.PI;
  const dots = (points: [number, number][], r: number): Entry[] =>
    points.flatMap(([x, y]): Entry[] => [
      ["moveTo", x + r, y],
      ["arc", x, y, r, 0, TAU],
    ]);

  test("DotGrid: one path of circles below width and height, filled once", () => {
    const got = replay([Op.DotGrid, 5, 7, 10, 30, 20, 1.5, 0], ["rgba(0,0,0,0.12)"]);
    assert.deepEqual(got, [
      ["beginPath"],
      ...dots([[5, 7], [15, 7], [25, 7], [5, 17], [15, 17], [25, 17]], 1.5),
      ["set", "fillStyle", "rgba(0,0,0,0)"],
      ["set", "fillStyle", "rgba(0,0,0,0.12)"],
      ["fill", undefined, { style: "rgba(0,0,0,0.12)" }],
    ]);
  });

  test("DotGrid leaves out marks on the far edges", () => {
    const got = replay([Op.DotGrid, 0, 0, 10, 20, 10, 1, 0], ["red"]);
    const centres = got.filter((e) => e[0] === "arc").map((e) => [e[1], e[2]]);
    assert.deepEqual(centres, [[0, 0], [10, 0]]);
  });

  test("LineGrid: lines on half pixels across the whole area, stroked once", () => {
    const got = replay([Op.LineGrid, 2.4, 3.6, 10, 25, 18, 1, 0], ["rgba(0,0,0,0.11)"]);
    assert.deepEqual(got, [
      ["beginPath"],
      ["moveTo", 2.5, 0],
      ["lineTo", 2.5, 18],
      ["moveTo", 12.5, 0],
      ["lineTo", 12.5, 18],
      ["moveTo", 22.5, 0],
      ["lineTo", 22.5, 18],
      ["moveTo", 0, 4.5],
      ["lineTo", 25, 4.5],
      ["moveTo", 0, 14.5],
      ["lineTo", 25, 14.5],
      ["set", "strokeStyle", "rgba(0,0,0,0)"],
      ["set", "strokeStyle", "rgba(0,0,0,0.11)"],
      ["set", "lineWidth", 1],
      ["setLineDash", []],
      ["stroke", { matrix: IDENTITY, dash: [] }],
    ]);
  });

  test("LineGrid draws the lines of one direction when the other has none", () => {
    const got = replay([Op.LineGrid, 0, 30, 10, 20, 20, 2, 0], ["red"]);
    assert.deepEqual(
      got.filter((e) => e[0] === "moveTo" || e[0] === "lineTo"),
      [
        ["moveTo", 0.5, 0],
        ["lineTo", 0.5, 20],
        ["moveTo", 10.5, 0],
        ["lineTo", 10.5, 20],
      ],
    );
    assert.equal(got.filter((e) => e[0] === "stroke").length, 1);
  });

  // Each operand list draws nothing; the op after it still runs.
  const nothing: { name: string; operands: number[] }[] = [
    { name: "a zero step", operands: [0, 0, 0, 100, 100, 1, 0] },
    { name: "a negative step", operands: [0, 0, -10, 100, 100, 1, 0] },
    { name: "a NaN step", operands: [0, 0, NaN, 100, 100, 1, 0] },
    { name: "an infinite step", operands: [0, 0, Infinity, 100, 100, 1, 0] },
    { name: "a NaN origin", operands: [NaN, 0, 10, 100, 100, 1, 0] },
    { name: "an infinite origin", operands: [0, -Infinity, 10, 100, 100, 1, 0] },
    { name: "an infinite width", operands: [0, 0, 10, Infinity, 100, 1, 0] },
    { name: "a NaN height", operands: [0, 0, 10, 100, NaN, 1, 0] },
    { name: "a NaN size of mark", operands: [0, 0, 10, 100, 100, NaN, 0] },
    { name: "a negative size of mark", operands: [0, 0, 10, 100, 100, -1, 0] },
    { name: "an empty colour", operands: [0, 0, 10, 100, 100, 1, 1] },
    { name: "an empty area", operands: [0, 0, 10, 0, 0, 1, 0] },
    { name: "a step too fine to draw", operands: [0, 0, 1e-9, 100, 100, 1, 0] },
  ];
  for (const op of [Op.DotGrid, Op.LineGrid]) {
    for (const c of nothing) {
      test(`${op === Op.DotGrid ? "DotGrid" : "LineGrid"} with ${c.name} draws nothing`, () => {
        assert.deepEqual(replay([op, ...c.operands, Op.BeginPath], ["red", ""]), [["beginPath"]]);
      });
    }
  }
});

describe("replayDisplayList paints nothing for an empty colour", () => {
  const S = ["", "red"];
  const cases: { name: string; ops: number[] }[] = [
    { name: "FillColour", ops: [Op.FillColour, 0, 0] },
    { name: "Stroke", ops: [Op.Stroke, 0, 1, 0, 0, 4, 0, 0, 2, 5, 5] },
    { name: "Stroke uniform", ops: [Op.Stroke, 0, 1, 0, 0, 4, 1, 0, 0] },
    { name: "FillText", ops: [Op.FillText, 1, 1, 0, 0, 0, 0] },
    { name: "FillRect", ops: [Op.FillRect, 0, 0, 5, 5, 0] },
    { name: "a string index out of range", ops: [Op.FillRect, 0, 0, 5, 5, 9, Op.FillColour, -1, 0, Op.FillColour, 0.5, 0] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      // The op after the skipped one still runs: the operands were consumed.
      const got = replay([...c.ops, Op.BeginPath], S);
      assert.deepEqual(got, [["beginPath"]]);
    });
  }
});

describe("replayDisplayList paints nothing for a colour the context cannot read", () => {
  test("the paint before it does not carry over", () => {
    const got = replay([Op.FillColour, 0, 0, Op.FillColour, 1, 0, Op.FillRect, 0, 0, 5, 5, 1, Op.Stroke, 1, 1, 0, 0, 4, 0, 0, 0], ["#ff0000", "not-a-colour"]);
    const paints = got.filter((entry) => entry[0] === "fill" || entry[0] === "fillRect");
    assert.deepEqual(paints[0]?.at(-1), { style: "#ff0000" });
    assert.deepEqual(paints[1]?.at(-1), { style: "rgba(0,0,0,0)" });
    assert.deepEqual(paints[2]?.at(-1), { style: "rgba(0,0,0,0)" });
  });
});

// A path stroked with a uniform dashed stroke and a plain one, in a
// transform of its own.
const STROKES_IN_A_TRANSFORM = [
  Op.Save,
  Op.Transform, 3, 0, 0, 4, 10, 20,
  Op.BeginPath, Op.MoveTo, 0, 0, Op.LineTo, 1, 1,
  Op.Stroke, 0, 2, 0, 0, 4, 1, 1.5, 2, 3, 1,
  Op.Stroke, 0, 2, 0, 0, 4, 0, 0, 0,
  Op.Restore,
];

describe("replayDisplayList state", () => {
  test("paint order follows op order", () => {
    const S = ["red", "blue"];
    const fillThenStroke = [Op.BeginPath, Op.MoveTo, 0, 0, Op.LineTo, 5, 5, Op.FillColour, 0, 0, Op.Stroke, 1, 1, 0, 0, 4, 0, 0, 0];
    const strokeThenFill = [Op.BeginPath, Op.MoveTo, 0, 0, Op.LineTo, 5, 5, Op.Stroke, 1, 1, 0, 0, 4, 0, 0, 0, Op.FillColour, 0, 0];
    const paints = (ops: number[]) => replay(ops, S).filter((e) => e[0] === "fill" || e[0] === "stroke").map((e) => e[0]);
    assert.deepEqual(paints(fillThenStroke), ["fill", "stroke"]);
    assert.deepEqual(paints(strokeThenFill), ["stroke", "fill"]);
  });

  test("a uniform stroke is drawn in the transform the replay started with", () => {
    const ctx = new RecordingContext();
    const base: Matrix = { a: 2, b: 0, c: 0, d: 2, e: 5, f: 7 };
    ctx.state.matrix = base;
    const ops = STROKES_IN_A_TRANSFORM;
    const log = replay(ops, ["black"], ctx);
    const strokes = log.filter((e) => e[0] === "stroke");
    const scaled = multiply(base, { a: 3, b: 0, c: 0, d: 4, e: 10, f: 20 });
    assert.deepEqual(strokes, [
      ["stroke", { matrix: base, dash: [3, 1] }],
      ["stroke", { matrix: scaled, dash: [] }],
    ]);
    // Around the uniform stroke: save, the base transform, stroke, restore,
    // then the dash is cleared.
    const at = log.findIndex((e) => e[0] === "stroke");
    assert.deepEqual(log.slice(at - 2, at + 3).map((e) => e[0]), ["save", "setTransform", "stroke", "restore", "setLineDash"]);
    assert.deepEqual(log[at - 1], ["setTransform", base]);
    assert.deepEqual(ctx.state.matrix, base, "the caller's transform is back");
    assert.deepEqual(ctx.state.dash, []);
  });

  test("a list in parts replays as the same list whole, and a bad op in one part stops the parts after it", () => {
    const ops = STROKES_IN_A_TRANSFORM;
    const whole = replay(ops, ["black"]);
    // Cut between ops: after the save, after the transform, after the path.
    for (const cuts of [[1], [8], [1, 8, 15], [15, ops.length]]) {
      const ends = [...cuts, ops.length];
      const parts = ends.map((end, i) => new Float64Array(ops.slice(i === 0 ? 0 : ends[i - 1], end)));
      const ctx = new RecordingContext();
      replayParts(ctx as unknown as CanvasRenderingContext2D, parts, ["black"], pictures);
      assert.deepEqual(ctx.log.slice(1, -1), whole, `cut at ${cuts.join(", ")}`);
    }
    const ctx = new RecordingContext();
    const parts = [new Float64Array([Op.Save, 99]), new Float64Array([Op.BeginPath])];
    replayParts(ctx as unknown as CanvasRenderingContext2D, parts, [], pictures);
    assert.deepEqual(ctx.log.map((e) => e[0]), ["save", "save", "restore", "restore"]);
  });

  test("MarkBase makes the current transform the one uniform strokes use", () => {
    const ctx = new RecordingContext();
    const view: Matrix = { a: 2, b: 0, c: 0, d: 2, e: 0, f: 0 };
    const ops = [
      Op.Save,
      Op.Transform, 2, 0, 0, 2, 0, 0,
      Op.MarkBase,
      Op.Transform, 5, 0, 0, 5, 1, 1,
      Op.BeginPath, Op.MoveTo, 0, 0, Op.LineTo, 1, 0,
      Op.Stroke, 0, 1, 0, 0, 4, 1, 0, 0,
      Op.Restore,
      // Back outside the marked scope the mark still holds.
      Op.Stroke, 0, 1, 0, 0, 4, 1, 0, 0,
    ];
    const log = replay(ops, ["black"], ctx);
    assert.deepEqual(
      log.filter((e) => e[0] === "setTransform" || e[0] === "stroke"),
      [
        ["setTransform", view],
        ["stroke", { matrix: view, dash: [] }],
        ["setTransform", view],
        ["stroke", { matrix: view, dash: [] }],
      ],
    );
    assert.deepEqual(ctx.state.matrix, IDENTITY);
  });

  test("alpha multiplies and Save/Restore scope it", () => {
    const ctx = new RecordingContext();
    ctx.state.props.globalAlpha = 0.8;
    const seen: unknown[] = [];
    const fill = ctx.fill.bind(ctx);
    ctx.fill = (rule?: string) => {
      seen.push(ctx.state.props.globalAlpha);
      fill(rule);
    };
    replay(
      [Op.Alpha, 0.5, Op.Save, Op.Alpha, 0.5, Op.FillColour, 0, 0, Op.Restore, Op.FillColour, 0, 0],
      ["red"],
      ctx,
    );
    assert.deepEqual(seen, [0.8 * 0.5 * 0.5, 0.8 * 0.5]);
    assert.equal(ctx.state.props.globalAlpha, 0.8);
  });

  test("unbalanced Save and Restore leave the caller's state as it was", () => {
    const ctx = new RecordingContext();
    ctx.save(); // the caller's own save
    ctx.state.matrix = { a: 2, b: 0, c: 0, d: 2, e: 0, f: 0 };
    ctx.log = [];
    replay([Op.Restore, Op.Restore, Op.Save, Op.Save, Op.Transform, 9, 0, 0, 9, 1, 1, Op.Alpha, 0.1, Op.Composite, 0], ["xor"], ctx);
    assert.equal(ctx.stack.length, 1, "the caller's saved state is still on the stack");
    assert.deepEqual(ctx.state.matrix, { a: 2, b: 0, c: 0, d: 2, e: 0, f: 0 });
    assert.equal(ctx.state.props.globalAlpha, 1);
    assert.equal(ctx.state.props.globalCompositeOperation, "source-over");
    const saves = ctx.log.filter((e) => e[0] === "save").length;
    const restores = ctx.log.filter((e) => e[0] === "restore").length;
    assert.equal(saves, restores);
  });
});

describe("replayDisplayList stops safely on a bad list", () => {
  const unknown: { name: string; code: number }[] = [
    { name: "0", code: 0 },
    { name: "22", code: 22 },
    { name: "-1", code: -1 },
    { name: "2.5", code: 2.5 },
    { name: "NaN", code: NaN },
    { name: "1e300", code: 1e300 },
  ];
  for (const c of unknown) {
    test(`unknown op code ${c.name} stops the replay`, () => {
      const got = replay([Op.BeginPath, c.code, Op.BeginPath, Op.ClosePath], []);
      assert.deepEqual(got, [["beginPath"]]);
    });
  }

  const complete: { name: string; ops: number[] }[] = [
    { name: "Transform", ops: [Op.Transform, 1, 0, 0, 1, 0, 0] },
    { name: "Alpha", ops: [Op.Alpha, 0.5] },
    { name: "Composite", ops: [Op.Composite, 0] },
    { name: "MoveTo", ops: [Op.MoveTo, 1, 2] },
    { name: "LineTo", ops: [Op.LineTo, 1, 2] },
    { name: "CurveTo", ops: [Op.CurveTo, 1, 2, 3, 4, 5, 6] },
    { name: "QuadTo", ops: [Op.QuadTo, 1, 2, 3, 4] },
    { name: "Ellipse", ops: [Op.Ellipse, 1, 2, 3, 4, 0, 1, 0] },
    { name: "FillColour", ops: [Op.FillColour, 0, 0] },
    { name: "FillPattern", ops: [Op.FillPattern, 7, 0, 1, 0, 0, 1, 0, 0, 0] },
    { name: "Stroke", ops: [Op.Stroke, 0, 1, 0, 0, 4, 0, 0, 2, 3, 4] },
    { name: "FillText", ops: [Op.FillText, 0, 0, 1, 2, 0, 0] },
    { name: "DrawPicture", ops: [Op.DrawPicture, 7, 0, 0, 1, 1, 0, 0, 1, 1] },
    { name: "FillRect", ops: [Op.FillRect, 0, 0, 1, 1, 0] },
    { name: "DotGrid", ops: [Op.DotGrid, 0, 0, 10, 20, 20, 1, 0] },
    { name: "LineGrid", ops: [Op.LineGrid, 0, 0, 10, 20, 20, 1, 0] },
  ];
  for (const c of complete) {
    test(`${c.name} missing operands does nothing`, () => {
      const lead = [Op.BeginPath];
      // The complete op does something; every shortened copy is dropped.
      assert.ok(replay([...lead, ...c.ops], ["red"]).length > 1, "the complete op paints or builds");
      for (let cut = 1; cut < c.ops.length; cut++) {
        const ops = [...lead, ...c.ops.slice(0, cut)];
        assert.deepEqual(replay(ops, ["red"]), [["beginPath"]], `cut to ${cut} of ${c.ops.length}`);
      }
    });
  }

  const badDashes: { name: string; ops: number[] }[] = [
    { name: "more dashes than remain", ops: [Op.Stroke, 0, 1, 0, 0, 4, 0, 0, 3, 1, 2] },
    { name: "a fractional dash count", ops: [Op.Stroke, 0, 1, 0, 0, 4, 0, 0, 1.5, 1, 2, Op.BeginPath] },
    { name: "a negative dash count", ops: [Op.Stroke, 0, 1, 0, 0, 4, 0, 0, -1, Op.BeginPath] },
    { name: "a NaN dash count", ops: [Op.Stroke, 0, 1, 0, 0, 4, 0, 0, NaN, Op.BeginPath] },
    { name: "a huge dash count", ops: [Op.Stroke, 0, 1, 0, 0, 4, 0, 0, 2 ** 40, 1, 2] },
  ];
  for (const c of badDashes) {
    test(`Stroke with ${c.name} stops the replay`, () => {
      assert.deepEqual(replay([Op.BeginPath, ...c.ops], ["red"]), [["beginPath"]]);
    });
  }

  test("a context that throws on a picture does not stop the replay", () => {
    const ctx = new RecordingContext();
    ctx.drawImage = () => {
      throw new Error("InvalidStateError");
    };
    ctx.createPattern = () => {
      throw new Error("SyntaxError");
    };
    const got = replay(
      [Op.DrawPicture, 7, 0, 0, 1, 1, 0, 0, 1, 1, Op.FillPattern, 7, 0, 1, 0, 0, 1, 0, 0, 0, Op.BeginPath],
      ["bogus"],
      ctx,
    );
    assert.deepEqual(got, [["beginPath"]]);
  });
});

describe("replayDisplayList: the box of a text and a hatch in another ink", () => {
  test("the marks around a text's box draw nothing of their own", () => {
    const got = replay([Op.TextBoxBegin, 0, 120, 50, 2, Op.BeginPath, Op.TextBoxEnd, Op.BeginPath], ["M 0 0 H 120 V 50 H 0 Z"]);
    assert.deepEqual(got, [["beginPath"], ["beginPath"]]);
  });

  test("a tinted pattern fills with a copy of its picture in the colour, its alpha kept", () => {
    const drawn: Entry[] = [];
    class FakeOffscreen {
      constructor(
        readonly width: number,
        readonly height: number,
      ) {
        drawn.push(["canvas", width, height]);
      }
      getContext() {
        return {
          drawImage: (...args: unknown[]) => drawn.push(["drawImage", ...args]),
          fillRect: (...args: unknown[]) => drawn.push(["fillRect", ...args]),
          set globalCompositeOperation(v: string) {
            drawn.push(["composite", v]);
          },
          set fillStyle(v: string) {
            drawn.push(["fillStyle", v]);
          },
        };
      }
    }
    const global = globalThis as { OffscreenCanvas?: unknown };
    const before = global.OffscreenCanvas;
    global.OffscreenCanvas = FakeOffscreen;
    try {
      const tile = { width: 32, height: 32 };
      const ctx = new RecordingContext();
      const ops = [Op.FillTintedPattern, 7, 0, 0.5, 0, 0, 0.5, 0, 0, 0, 1];
      replayDisplayList(ctx as unknown as CanvasRenderingContext2D, ops, ["repeat", "#24242b"], () => tile as unknown as CanvasImageSource);
      // Drawn again, the copy made once is used.
      replayDisplayList(ctx as unknown as CanvasRenderingContext2D, ops, ["repeat", "#24242b"], () => tile as unknown as CanvasImageSource);
      assert.deepEqual(drawn, [
        ["canvas", 32, 32],
        ["drawImage", tile, 0, 0],
        ["composite", "source-in"],
        ["fillStyle", "rgba(0,0,0,0)"],
        ["fillStyle", "#24242b"],
        ["fillRect", 0, 0, 32, 32],
      ]);
      const patterns = ctx.log.filter((e) => e[0] === "createPattern");
      assert.equal(patterns.length, 2);
      assert.ok(patterns.every((e) => e[1] instanceof FakeOffscreen && e[2] === "repeat"));
      assert.ok(ctx.log.some((e) => e[0] === "fill"));
    } finally {
      global.OffscreenCanvas = before;
    }
  });
});
