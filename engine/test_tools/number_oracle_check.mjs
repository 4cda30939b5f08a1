// Checks the engine's number texts against this JavaScript engine's own:
// String(x) for numberText, x.toFixed(2) and x.toFixed(4) for fixedText.
// Usage: node number_oracle_check.mjs <path to number_oracle>
import { spawn } from 'node:child_process';
import { availableParallelism } from 'node:os';

const oracle = process.argv[2];
if (!oracle) {
  console.error('usage: node number_oracle_check.mjs <number_oracle>');
  process.exit(2);
}

// A small seeded generator (xorshift128+ on BigInts) so failures reproduce.
let s0 = 0x9e3779b97f4a7c15n;
let s1 = 0xbf58476d1ce4e5b9n;
const mask = (1n << 64n) - 1n;
function next64() {
  let x = s0;
  const y = s1;
  s0 = y;
  x ^= (x << 23n) & mask;
  s1 = x ^ y ^ (x >> 17n) ^ (y >> 26n);
  return (s1 + y) & mask;
}
const view = new DataView(new ArrayBuffer(8));
const fromBits = (b) => (view.setBigUint64(0, b), view.getFloat64(0));
const toBits = (x) => (view.setFloat64(0, x), view.getBigUint64(0));
const uniform = () => Number(next64() >> 11n) / 2 ** 53;

const values = [0, -0, 100, 0.5, 1e21, 1e-6, 1e-7, 1.5e-7, 0.1 + 0.2, 123456789012345680000, 5e-324,
  1.7976931348623157e308, 2 ** 53, 2 ** 53 + 2, 0.125, 2.675, 1.005, -0.001, 0.03125, -0.03125, 12.34567];
// Random bit patterns: every exponent and mantissa.
while (values.length < 80000) {
  const x = fromBits(next64());
  if (Number.isFinite(x)) values.push(x);
}
// Uniform fractions and scaled values, the common case of drawings.
for (let i = 0; i < 40000; i++) values.push(uniform());
for (let i = 0; i < 40000; i++) values.push((uniform() - 0.5) * 10 ** Math.floor(uniform() * 12));
// Around every power of ten, a few ulps either side.
for (let e = -330; e <= 310; e++) {
  const p = Number(`1e${e}`);
  if (!Number.isFinite(p) || p === 0) continue;
  const b = toBits(p);
  for (let d = -3n; d <= 3n; d++) values.push(fromBits(b + d));
}
// Whole numbers near 2^53 and short decimals written to 4 places.
for (let i = 0; i < 20000; i++) values.push(2 ** 53 - 1000 + Math.floor(uniform() * 4000));
for (let i = 0; i < 20000; i++) values.push(Math.round((uniform() - 0.5) * 2e7) / 1e4);
// Values with one to seven decimals, whole parts of every size.
for (let k = 1; k <= 7; k++) {
  for (let i = 0; i < 4000; i++) values.push(Math.round((uniform() - 0.5) * 10 ** Math.floor(uniform() * 17)) / 10 ** k);
}
// Exact ties at 2 and 4 decimals.
for (let i = 0; i < 5000; i++) values.push(Math.floor(uniform() * 1e6) / 1e3 + 0.0005, (Math.floor(uniform() * 4096) + 0.5) / 4096);

// The values go to a few oracles side by side, every few-th to each (the
// slow ones are together in the list): the sanitized build takes most of
// a minute for them in one.
const parts = Math.max(1, Math.min(4, availableParallelism()));
const runs = await Promise.all(
  Array.from({ length: parts }, (_, k) => ask(values.filter((_, i) => i % parts === k))),
);
const failed = runs.find((r) => r.status !== 0);
if (failed) {
  console.error('number_oracle failed:', failed.stderr);
  process.exit(1);
}
const answers = runs.map((r) => r.stdout.split('\n'));
const lines = values.map((_, i) => answers[i % parts][Math.floor(i / parts)]);

// The oracle's lines for `part`, with its exit status and errors.
function ask(part) {
  return new Promise((resolve, reject) => {
    const child = spawn(oracle, { stdio: ['pipe', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.setEncoding('utf8').on('data', (d) => (stdout += d));
    child.stderr.setEncoding('utf8').on('data', (d) => (stderr += d));
    child.on('error', reject);
    child.on('close', (status) => resolve({ status, stdout, stderr }));
    child.stdin.end(part.map((x) => toBits(x).toString(16).padStart(16, '0')).join('\n') + '\n');
  });
}
let failures = 0;
values.forEach((x, i) => {
  const [text, fixed2, fixed4] = (lines[i] ?? '').split(' ');
  const expected = [String(x), Math.abs(x) < 1e21 ? x.toFixed(2) : null, Math.abs(x) < 1e21 ? x.toFixed(4) : null];
  const got = [text, fixed2, fixed4];
  for (let k = 0; k < 3; k++) {
    if (expected[k] !== null && got[k] !== expected[k]) {
      if (failures++ < 10) console.error(`mismatch for bits ${toBits(x).toString(16)}: got ${got[k]}, JavaScript gives ${expected[k]}`);
    }
  }
});
if (failures) {
  console.error(`${failures} mismatches in ${values.length} values`);
  process.exit(1);
}
console.log(`number texts agree with JavaScript for ${values.length} values`);
