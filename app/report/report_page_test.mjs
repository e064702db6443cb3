// The logic of qv report's page script (report_page.js beside it), as the
// page uses it: the colour scale of local_z, the strained list and its tags,
// the score a model ranks by. Run by node's own test runner; no browser.
// Usage: node --test report_page_test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";

// The script as the page holds it, run where `module` is defined: it then
// hands over its pure functions and draws nothing.
const source = readFileSync(new URL("./report_page.js", import.meta.url), "utf8");
const module = { exports: {} };
new Function("module", source)(module);
const page = module.exports;

// A residue as the page reads it, one row of the named columns it is sent.
const row = (k, localZ, mean = -k, end = false, chain = "A") =>
  ({ chain, number: k + 1, icode: "", name: "ALA", total: mean, mean, z: localZ, localZ, chainEnd: end });

test("the named columns of a profile become one row per residue", () => {
  const columns = { chain: ["A", "B"], number: [7, 52], icode: ["", "A"], name: ["GLY", "VAL"], total: [-1.5, 2],
    mean: [-1, 0.5], z: [null, 0.3], localZ: [0.1, null], chainEnd: [true, false] };
  assert.deepEqual(page.residueRows(columns), [
    { chain: "A", number: 7, icode: "", name: "GLY", total: -1.5, mean: -1, z: null, localZ: 0.1, chainEnd: true },
    { chain: "B", number: 52, icode: "A", name: "VAL", total: 2, mean: 0.5, z: 0.3, localZ: null, chainEnd: false },
  ]);
  assert.deepEqual(page.residueRows({ chain: [], number: [] }), []);
});

test("the colour scale runs from blue through pale yellow to red, clamped, never grey", () => {
  const cases = [[0, "#2166ac"], [0.5, "#ffffbf"], [1, "#d73027"], [-3, "#2166ac"], [7, "#d73027"], [NaN, "#ffffbf"], [0.25, "#abd9e9"], [0.125, "#66a0cb"]];
  for (const [t, colour] of cases) assert.equal(page.colourAt(t), colour, `at ${t}`);
  // Every colour keeps a tint (its channels at least 20 apart), so that no
  // residue's colour passes for the grey of atoms with no energy.
  for (let t = 0; t <= 1; t += 0.01) {
    const c = page.colourAt(t).match(/[0-9a-f]{2}/g).map((h) => parseInt(h, 16));
    assert.ok(Math.max(...c) - Math.min(...c) >= 20, `at ${t.toFixed(2)}: ${page.colourAt(t)}`);
  }
});

test("local_z is coloured on one scale for every model, the running mean on the model's own", () => {
  const calm = [row(0, -0.2), row(1, 0), row(2, 0.4)];
  const strained = [row(0, -0.2), row(1, 3.5), row(2, 0.4)];
  const a = page.colourScale(calm, 0.89), b = page.colourScale(strained, 0.89);
  for (const s of [a, b]) {
    assert.deepEqual([s.z, s.lo, s.hi, s.threshold], [true, -page.Z_RANGE, page.Z_RANGE, 0.89]);
  }
  // A residue of equal local_z takes one colour in both models.
  assert.equal(page.colourOf(a.value(calm[2]), a), page.colourOf(b.value(strained[2]), b));
  assert.equal(page.colourOf(0, a), "#ffffbf");
  assert.equal(page.colourOf(page.Z_RANGE, a), "#d73027");
  assert.equal(page.colourOf(9, a), "#d73027");
  assert.equal(page.shownValue(strained[1], b), "local_z 3.50");

  // One residue without local_z (no residue norms): the running mean over
  // the model's own range, and no threshold.
  const plain = [row(0, null, -4), row(1, null, -1), row(2, null, 2)];
  const s = page.colourScale(plain, 0.89);
  assert.deepEqual([s.z, s.lo, s.hi, s.threshold], [false, -4, 2, null]);
  assert.equal(page.colourOf(s.value(plain[0]), s), "#2166ac");
  assert.equal(page.colourOf(s.value(plain[2]), s), "#d73027");
  assert.equal(page.shownValue(plain[1], s), "-1.0 kcal/mol");
  // One residue, one value: the middle of the scale.
  assert.equal(page.colourOf(-1, page.colourScale([row(0, null, -1)], null)), "#ffffbf");
});

test("the strained list is the highest ten, tagged by the threshold and chain ends", () => {
  const localZ = [0.2, 1.4, 0.89, 0.9, -1, 2, 0.9, 0.1, 0.3, 0.5, 0.6, 0.7, 0.05];
  const residues = localZ.map((z, k) => row(k, z, -k, k < 2 || k > 10));
  const list = page.strainedRows(residues, page.colourScale(residues, 0.89));
  // Highest first, ties (0.9 at rows 3 and 6) in chain order.
  assert.deepEqual(list.map((e) => e.row), [5, 1, 3, 6, 2, 11, 10, 9, 8, 0]);
  // Strained above the threshold, not at it.
  assert.deepEqual(list.filter((e) => e.strained).map((e) => e.row), [5, 1, 3, 6]);
  assert.deepEqual(list.filter((e) => e.chainEnd).map((e) => e.row), [1, 11, 0]);

  // No threshold for the window: none strained. Fewer residues than ten: all of them.
  const none = page.strainedRows(residues.slice(0, 4), page.colourScale(residues.slice(0, 4), null));
  assert.deepEqual(none.map((e) => [e.row, e.strained]), [[1, false], [3, false], [2, false], [0, false]]);
  // Without residue norms the list follows the running mean, highest first.
  const plain = [row(0, null, -4), row(1, null, 2), row(2, null, -1)];
  assert.deepEqual(page.strainedRows(plain, page.colourScale(plain, 0.89)).map((e) => [e.row, e.strained]),
    [[1, false], [2, false], [0, false]]);
});

test("residues are named with their chain when they have one", () => {
  assert.equal(page.residueName({ chain: "B", number: 52, icode: "A", name: "VAL" }), "VAL B:52A");
  assert.equal(page.residueName({ chain: "", number: 7, icode: "", name: "GLY" }), "GLY 7");
});

test("a model ranks by its calQVSCB4 z, else its energy per residue, else not at all", () => {
  const m = { calQVSCB4: { ok: true, z: -0.5, total: -300, Nres: 100 } };
  assert.equal(page.rankScore(m, true), -0.5);
  assert.equal(page.rankScore(m, false), -3);
  assert.equal(page.rankScore({ calQVSCB4: { ok: false, error: "no atoms" } }, true), null);
  assert.equal(page.rankScore({ calQV: { ok: true, z: 1, total: -1, Nres: 1 } }, true), null);
  // With confidence read: by zconf, z where a model has none; never
  // without natives, where there is no z to combine.
  const confident = { calQVSCB4: { ok: true, z: 0.5, zconf: -0.75, total: -300, Nres: 100 } };
  const unsure = { calQVSCB4: { ok: true, z: -0.5, zconf: 0.25, total: -310, Nres: 100 } };
  assert.equal(page.rankScore(confident, true, true), -0.75);
  assert.equal(page.rankScore(confident, false, true), -3);
  assert.equal(page.rankScore({ calQVSCB4: { ok: true, z: 0.5, zconf: null, total: -3, Nres: 1 } }, true, true), 0.5);
  const order = (byZconf) => [unsure, confident].sort((x, y) => page.rankScore(x, true, byZconf) - page.rankScore(y, true, byZconf));
  assert.deepEqual(order(false), [unsure, confident]);
  assert.deepEqual(order(true), [confident, unsure]);
});

test("the ranking's TSV has a field per column, numbers in full and none empty", () => {
  const text = page.tsvText(["rank", "path", "tm_score"], [[1, "AlphaFold2/T1104.pdb", 0.9512345678], [2, "odd\tname\nhere", null], [3, "x", NaN]]);
  const lines = text.split("\n");
  assert.equal(lines.pop(), "");  // ends with a line break
  const rows = lines.map((l) => l.split("\t"));
  assert.deepEqual(rows, [["rank", "path", "tm_score"], ["1", "AlphaFold2/T1104.pdb", "0.9512345678"], ["2", "odd name here", ""], ["3", "x", ""]]);
});
