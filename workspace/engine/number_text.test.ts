// The engine writes numbers into SceneJSON and SVG text exactly as the page's
// JavaScript would: numberText(x) must equal String(x) and fixedText(x, d)
// must equal x.toFixed(d), bit for bit, for every finite double.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";

import { engineMissingReason, loadEngineInNode } from "./node_module";
import type { EngineModule } from "./types";

// sfc32: small, fast and seedable, so a failing value can be reproduced.
// QS_NUMBER_SEED picks another seed to explore with.
const SEED = Number(process.env.QS_NUMBER_SEED ?? 0x5eed2024) >>> 0;

function sfc32(seed: number): () => number {
  let a = 0x9e3779b9;
  let b = 0x243f6a88;
  let c = 0xb7e15162;
  let d = seed >>> 0;
  const next = (): number => {
    a >>>= 0;
    b >>>= 0;
    c >>>= 0;
    d >>>= 0;
    let t = (a + b) | 0;
    a = b ^ (b >>> 9);
    b = (c + (c << 3)) | 0;
    c = (c << 21) | (c >>> 11);
    d = (d + 1) | 0;
    t = (t + d) | 0;
    c = (c + t) | 0;
    return t >>> 0;
  };
  for (let i = 0; i < 15; i++) next();
  return next;
}

class Random {
  private readonly next: () => number;
  private readonly bits = new DataView(new ArrayBuffer(8));

  constructor(seed: number) {
    this.next = sfc32(seed);
  }
  u32(): number {
    return this.next();
  }
  // Uniform in [0, 1) with 53 random bits.
  unit(): number {
    return ((this.u32() >>> 5) * 67108864 + (this.u32() >>> 6)) / 9007199254740992;
  }
  int(lo: number, hi: number): number {
    return lo + Math.floor(this.unit() * (hi - lo + 1));
  }
  sign(): number {
    return this.u32() & 1 ? -1 : 1;
  }
  pick<T>(items: readonly T[]): T {
    return items[this.int(0, items.length - 1)]!;
  }
  // A double from raw bits: high 32 and low 32.
  fromBits(hi: number, lo: number): number {
    this.bits.setUint32(0, hi >>> 0);
    this.bits.setUint32(4, lo >>> 0);
    return this.bits.getFloat64(0);
  }
}

const scratch = new DataView(new ArrayBuffer(8));

function bitsOf(x: number): string {
  scratch.setFloat64(0, x);
  return scratch.getBigUint64(0).toString(16).padStart(16, "0");
}

// The double `steps` ulps away from x (through zero, across signs).
function ulpStep(x: number, steps: number): number {
  scratch.setFloat64(0, x);
  let n = scratch.getBigInt64(0);
  // Map the bit patterns onto a line ordered as the doubles are.
  let ordered = n < 0n ? -(n & 0x7fffffffffffffffn) : n;
  ordered += BigInt(steps);
  n = ordered < 0n ? -ordered | -0x8000000000000000n : ordered;
  scratch.setBigInt64(0, n);
  return scratch.getFloat64(0);
}

const SPECIAL: readonly number[] = [
  0, -0, 0.1 + 0.2, 0.1, 0.2, 0.3, 1 / 3, 2 / 3, 1, -1, 0.5, 1.5, 100, 1e21, 1e-6, 1.5e-7, 1e-7, 9.999999999999999e20,
  1e20, 123456789012345680000, 5e-324, -5e-324, 2.2250738585072014e-308, 2.225073858507201e-308, Number.MAX_VALUE,
  -Number.MAX_VALUE, Number.MIN_VALUE, Number.EPSILON, Number.MAX_SAFE_INTEGER, Number.MIN_SAFE_INTEGER, 2 ** 53,
  2 ** 53 + 2, 2 ** 63, 2 ** 64, 2 ** 1023, 2 ** -1022, 2 ** -1074, 4.35, 0.000001, 0.0000015, 1.7976931348623157e308,
  9007199254740993, 295147905179352830000, 1e23, 8.41e21, 5e-7, 4.9e-324, 1e-323, 123e-20, 0.1 * 3, 100 / 3, Math.PI,
  Math.E, 299792458, 1.0000000000000002, 0.9999999999999999, 1e16, 1e15, 1e17, 12345678.9, 1.2e-5, -1.2e-5, 1e-5,
];

// make(r, i) gives the i-th value of its kind.
type Generator = { name: string; count: number; make: (r: Random, i: number) => number };

const NUMBER_GENERATORS: readonly Generator[] = [
  {
    name: "random 64-bit patterns",
    count: 55_000,
    make: (r) => {
      for (;;) {
        const x = r.fromBits(r.u32(), r.u32());
        if (Number.isFinite(x)) return x;
      }
    },
  },
  { name: "uniform in [0, 1)", count: 30_000, make: (r) => r.unit() },
  {
    name: "powers of ten 1e-7..1e22 and a few ulps around them",
    count: 30_000,
    make: (r) => r.sign() * ulpStep(Number(`1e${r.int(-7, 22)}`), r.int(-4, 4)),
  },
  {
    name: "powers of ten over the whole range and a few ulps around them",
    count: 10_000,
    make: (r) => r.sign() * ulpStep(Number(`1e${r.int(-323, 308)}`), r.int(-3, 3)),
  },
  {
    name: "short decimals",
    count: 35_000,
    make: (r) => r.sign() * (r.int(0, 10 ** r.int(1, 9)) / 10 ** r.int(0, 12)),
  },
  {
    name: "integers near 2^53",
    count: 15_000,
    make: (r) => r.sign() * (2 ** r.int(50, 56) + r.int(-5000, 5000) * r.pick([1, 2, 4, 8])),
  },
  { name: "subnormals", count: 15_000, make: (r) => r.sign() * r.fromBits(r.u32() & 0x000fffff, r.u32()) },
  {
    name: "powers of two and their neighbours",
    count: 10_000,
    make: (r) => r.sign() * ulpStep(2 ** r.int(-1074, 1023), r.int(-2, 2)),
  },
  { name: "special values and their negations", count: SPECIAL.length * 2, make: (_r, i) => (i < SPECIAL.length ? SPECIAL[i]! : -SPECIAL[i - SPECIAL.length]!) },
];

const FIXED_GENERATORS: readonly Generator[] = [
  // Halfway-looking decimals such as 2.675 or 1.005, whose doubles sit just
  // off the halfway point.
  { name: "three to six decimals", count: 40_000, make: (r) => r.sign() * (r.int(0, 10 ** r.int(3, 9)) / 10 ** r.int(3, 6)) },
  { name: "uniform in (-1000, 1000)", count: 20_000, make: (r) => (r.unit() * 2 - 1) * 1000 },
  {
    name: "any magnitude below 1e21",
    count: 20_000,
    make: (r) => {
      for (;;) {
        const x = r.sign() * r.unit() * 10 ** r.int(-12, 21);
        if (Math.abs(x) < 1e21) return x;
      }
    },
  },
  { name: "tiny", count: 10_000, make: (r) => r.sign() * r.unit() * 10 ** r.int(-8, -2) },
  { name: "large integers and halves", count: 10_000, make: (r) => r.sign() * (r.int(0, 2 ** 52) / r.pick([1, 2, 4, 8, 1024])) * 10 ** r.int(0, 5) },
];

function table(generators: readonly Generator[], seed: number): { name: string; x: number }[] {
  const r = new Random(seed);
  const out: { name: string; x: number }[] = [];
  for (const g of generators) {
    for (let i = 0; i < g.count; i++) out.push({ name: g.name, x: g.make(r, i) });
  }
  return out;
}

function describeValue(x: number): string {
  return `${Object.is(x, -0) ? "-0" : String(x)} (bits 0x${bitsOf(x)})`;
}

const MAX_REPORTED = 12;

const skip = engineMissingReason() || false;

describe("engine number text", () => {
  let engine: EngineModule;
  before(async () => {
    if (!skip) engine = await loadEngineInNode();
  });

  test("named cases", { skip }, () => {
    const cases: [number, string][] = [
      [0, "0"],
      [-0, "0"],
      [0.1 + 0.2, "0.30000000000000004"],
      [1e21, "1e+21"],
      [1e-6, "0.000001"],
      [1.5e-7, "1.5e-7"],
      [123456789012345680000, "123456789012345680000"],
      [5e-324, "5e-324"],
      [-1.7976931348623157e308, "-1.7976931348623157e+308"],
      [2 ** 53, "9007199254740992"],
      [100, "100"],
      [-0.5, "-0.5"],
    ];
    for (const [x, want] of cases) assert.equal(engine.numberText(x), want, describeValue(x));
  });

  test(`numberText(x) === String(x) over a seeded table (seed ${SEED})`, { skip }, () => {
    const values = table(NUMBER_GENERATORS, SEED);
    assert.ok(values.length >= 200_000, `table has ${values.length} values`);
    const mismatches: string[] = [];
    let failed = 0;
    for (const { name, x } of values) {
      const got = engine.numberText(x);
      const want = String(x);
      if (got !== want) {
        failed++;
        if (mismatches.length < MAX_REPORTED) mismatches.push(`${name}: ${describeValue(x)} gave "${got}", want "${want}"`);
      }
    }
    if (failed) assert.fail(`${failed} of ${values.length} differ, the first ones:\n${mismatches.join("\n")}`);
  });

  test("fixedText named cases", { skip }, () => {
    const cases: [number, number, string][] = [
      [0.125, 2, "0.13"],
      [2.675, 2, "2.67"],
      [1.005, 2, "1.00"],
      [-0.001, 2, "-0.00"],
      [-0, 2, "0.00"],
      [0, 4, "0.0000"],
      [1.45, 4, "1.4500"],
      [-1.23456, 4, "-1.2346"],
      [0.00005, 4, "0.0001"],
      [123456789.98765, 2, "123456789.99"],
      [9.999999999999999e20, 2, "999999999999999868928.00"],
      [5e-324, 4, "0.0000"],
    ];
    for (const [x, d, want] of cases) assert.equal(engine.fixedText(x, d), want, `${describeValue(x)}.toFixed(${d})`);
  });

  test(`fixedText(x, d) === x.toFixed(d) for d = 2 and 4 over a seeded table (seed ${SEED})`, { skip }, () => {
    const values = table(FIXED_GENERATORS, SEED ^ 0x9e3779b9);
    assert.ok(values.length >= 100_000, `table has ${values.length} values`);
    const mismatches: string[] = [];
    let failed = 0;
    for (const { name, x } of values) {
      assert.ok(Math.abs(x) < 1e21);
      for (const d of [2, 4]) {
        const got = engine.fixedText(x, d);
        const want = x.toFixed(d);
        if (got !== want) {
          failed++;
          if (mismatches.length < MAX_REPORTED) mismatches.push(`${name}: ${describeValue(x)} to ${d} gave "${got}", want "${want}"`);
        }
      }
    }
    if (failed) assert.fail(`${failed} of ${values.length * 2} differ, the first ones:\n${mismatches.join("\n")}`);
  });
});
