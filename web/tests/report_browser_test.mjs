// Opens pages of qv report in headless Chromium with the network off and
// checks them as a reader meets them: no console error, the ranking grouped
// by target and ranked within each, models told apart by their labels, qv's
// own plots (as the page's DOM holds them) linked to the strained list, a 3D
// view that fills its panel, is drawn in the colours of the energies and
// moves to a strained residue clicked; colours on one scale of local_z for
// every model, the strained list its highest with the threshold and chain
// ends marked.
// Usage: node report_browser_test.mjs SCREENSHOT_DIR PAGE.html[:MODE[,MODE]] ...
// MODE: no-3d (no viewer, tables without residue norms), rows, scale, targets, labels
import { chromium } from "playwright-core";
import path from "node:path";
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const [screenshots, ...pages] = process.argv.slice(2);
const failures = [];
const fail = (page, what) => failures.push(`${page}: ${what}`);

const browser = await chromium.launch({
  executablePath: process.env.QV_CHROMIUM || "/usr/bin/chromium",
  // WebGL on the CPU: a test machine has no GPU.
  args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"],
});

// Pixels of a PNG as the page itself decodes it.
async function pixels(page, png) {
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    return Array.from(context.getImageData(0, 0, image.width, image.height).data);
  }, png.toString("base64"));
}

function hexColour(css) {
  const m = css.match(/rgb\((\d+), (\d+), (\d+)\)/);
  return m ? [+m[1], +m[2], +m[3]] : null;
}

// The models' indices in the table's order, and the # of each.
async function tableRows(page) {
  return page.$$eval("#ranking-table tbody tr", (rows) => rows.map((r) => [+r.dataset.index, +r.cells[0].textContent]));
}

// The order the page should show: by target, then by `key` lowest first,
// models without a value last; and each # the rank within its target.
function expectedRows(data, key, grouped = true) {
  const ms = data.models;
  const byZ = !!(data.natives && data.natives.calQVSCB4);
  const get = (m) => {
    // With the models' confidence read, by zconf (z where a model has none).
    const z = (p) => (data.confidence && p.zconf !== null && p.zconf !== undefined ? p.zconf : p.z);
    if (key === "rank") return m.calQVSCB4 && m.calQVSCB4.ok ? (byZ ? z(m.calQVSCB4) : m.calQVSCB4.total / m.calQVSCB4.Nres) : null;
    const [a, b] = key.split(".");
    return m[a] && m[a].ok ? m[a][b] : null;
  };
  const bad = (v) => v === null || v === undefined || !Number.isFinite(v);
  const order = ms.map((m, i) => i).sort((a, b) => {
    if (grouped && ms[a].target !== ms[b].target) return ms[a].target.localeCompare(ms[b].target);
    const x = get(ms[a]), y = get(ms[b]);
    if (bad(x) || bad(y)) return bad(x) - bad(y) || a - b;
    return x - y || a - b;
  });
  const seen = new Map();
  return order.map((i) => {
    const n = (seen.get(ms[i].target) || 0) + 1;
    seen.set(ms[i].target, n);
    return [i, n];
  });
}

// Where the picture is drawn (not white): the box around it, as fractions
// of the view's width and height.
function drawnBox(rgba, width) {
  let left = Infinity, right = -1, top = Infinity, bottom = -1;
  const height = rgba.length / 4 / width, edge = 3;  // the panel's border left out
  for (let i = 0; i < rgba.length; i += 4) {
    if (rgba[i] >= 235 && rgba[i + 1] >= 235 && rgba[i + 2] >= 235) continue;
    const x = (i / 4) % width, y = Math.floor(i / 4 / width);
    if (x < edge || y < edge || x >= width - edge || y >= height - edge) continue;
    left = Math.min(left, x), right = Math.max(right, x), top = Math.min(top, y), bottom = Math.max(bottom, y);
  }
  return { width: (right - left + 1) / width, height: (bottom - top + 1) / height };
}

// Labels, the target filter, # within a target when not grouped, and the
// note of residues in several pieces.
async function checkTargets(page, name, data) {
  const cells = await page.$$eval("#ranking-table tbody tr", (rows) =>
    rows.map((r) => ({ index: +r.dataset.index, label: r.cells[1].textContent, title: r.cells[1].title })));
  const labels = new Set(cells.map((c) => c.label));
  if (labels.size !== cells.length) fail(name, `labels repeat: ${cells.map((c) => c.label)}`);
  for (const c of cells) {
    const path = data.models[c.index].path;
    if (c.title !== path || !path.endsWith(c.label) || !c.label.includes("/")) fail(name, `label ${c.label} (title ${c.title}) of ${path}`);
  }
  const heading = await page.evaluate(() => [document.getElementById("model-title").textContent, window.qvReport.open.label]);
  if (heading[0] !== heading[1]) fail(name, `heading ${heading[0]}, label ${heading[1]}`);

  const targets = [...new Set(data.models.map((m) => m.target))];
  if (targets.length < 2) fail(name, `one target only: ${targets}`);
  const target = targets[targets.length - 1];
  await page.selectOption("#target-filter", target);
  const one = await tableRows(page);
  const want = data.models.filter((m) => m.target === target).length;
  if (one.length !== want || one.some(([i, n], k) => data.models[i].target !== target || n !== k + 1))
    fail(name, `filtered to ${target}: ${JSON.stringify(one)}`);
  await page.selectOption("#target-filter", "");

  // Not grouped, sorted by energy: targets mix, # stays the rank within each.
  await page.uncheck("#group");
  await page.click('th[data-key="calQVSCB4.total"]');
  const mixed = await tableRows(page);
  const wantMixed = expectedRows(data, "calQVSCB4.total", false);
  if (JSON.stringify(mixed) !== JSON.stringify(wantMixed)) fail(name, `ungrouped ${JSON.stringify(mixed)} is not ${JSON.stringify(wantMixed)}`);
  await page.check("#group");
  await page.click('th[data-key="rank"]');

  const split = data.models.findIndex((m) => m.split.length > 0);
  if (split < 0) fail(name, "no model with residues in several pieces");
  else {
    await page.click(`#ranking-table tbody tr[data-index="${split}"]`);
    await page.waitForFunction((i) => window.qvReport.ready && window.qvReport.open === window.qvReport.data.models[i], split, { timeout: 30000 });
    const note = page.locator("#model-split");
    const text = await note.textContent();
    if (!(await note.isVisible()) || !data.models[split].split.every(([n]) => text.includes(n))) fail(name, `note of pieces: ${text}`);
    console.log(`${name}: ${cells.length} labels, ${targets.length} targets; ${text}`);
  }
}

// The user's columns of a label file: a header each, the values in their
// models' rows, sortable within each target; the ranking downloaded as TSV
// holds what the table shows, in its order, the scores in full.
// A page of models with their confidence: pLDDT and zconf beside z, in the
// data's values, the key shown, the ranking by zconf (checked with every
// page's order), and the open model's profile with a point a residue of the
// confidence track, in the residues' confidence order.
async function checkConfidence(page, name, data) {
  if (!data.confidence) return fail(name, "the page's data says no confidence was read");
  const heads = await page.$$eval("#ranking-table th", (ths) => ths.map((t) => t.dataset.key));
  const at = heads.indexOf("calQVSCB4.z");
  if (heads[at + 1] !== "confidence" || heads[at + 2] !== "calQVSCB4.zconf") fail(name, `columns after z: ${heads.slice(at + 1, at + 3)}`);
  const cells = await page.$$eval("#ranking-table tbody tr", (rows, k) =>
    rows.map((r) => [+r.dataset.index, r.cells[k + 1].textContent, r.cells[k + 2].textContent]), at);
  for (const [i, plddt, zconf] of cells) {
    const m = data.models[i];
    if (plddt !== (m.confidence === null ? "\u2013" : m.confidence.toFixed(1))) fail(name, `row ${i}: pLDDT ${plddt}, data ${m.confidence}`);
    if (zconf !== m.calQVSCB4.zconf.toFixed(2)) fail(name, `row ${i}: zconf ${zconf}, data ${m.calQVSCB4.zconf}`);
  }
  const key = await page.locator("#ranking-key");
  if (!(await key.isVisible()) || !/zconf/.test(await key.textContent())) fail(name, "no key of pLDDT and zconf");
  const open = await page.evaluate(() => window.qvReport.data.models.indexOf(window.qvReport.open));
  const track = await page.$$eval("#profile-panel polyline.confidence", (ls) =>
    ls.flatMap((l) => l.getAttribute("points").split(" ").map((p) => +p.split(",")[1])));
  const own = data.models[open].profile.residues.confidence.filter((v) => v !== null);
  if (track.length !== own.length) fail(name, `confidence track of ${track.length} points, ${own.length} residues with one`);
  for (let k = 1; k < own.length; ++k)
    if (own[k] !== own[k - 1] && (own[k] > own[k - 1]) !== (track[k] < track[k - 1])) fail(name, `track point ${k} not in the confidence's order`);
  console.log(`${name}: pLDDT and zconf beside z for ${cells.length} models, a confidence track of ${track.length} points`);
}

async function checkLabels(page, name, data) {
  if (!data.labels.length) return fail(name, "no label columns in the data");
  const heads = await page.$$eval("#ranking-table th.user", (ths) => ths.map((t) => t.textContent));
  if (JSON.stringify(heads) !== JSON.stringify(data.labels)) fail(name, `label headers ${heads}, data ${data.labels}`);
  const shownCell = (v) => (v === null || v === undefined ? "\u2013" : String(v));
  const cells = await page.$$eval("#ranking-table tbody tr", (rows) =>
    rows.map((r) => [+r.dataset.index, [...r.querySelectorAll("td.user")].map((td) => td.textContent)]));
  let labelled = 0;
  for (const [i, shown] of cells) {
    const own = data.models[i].labels || [];
    labelled += own.some((v) => v !== null);
    if (JSON.stringify(shown) !== JSON.stringify(data.labels.map((_, k) => shownCell(own[k])))) fail(name, `row ${i}: label cells ${shown}, data ${own}`);
  }
  if (labelled === 0 || labelled === cells.length) fail(name, `${labelled} of ${cells.length} models labelled: the fixture shows nothing`);

  // Sorted by the first label column: its numbers rise within each target, models without one last.
  await page.click('th[data-key="labels.0"]');
  const byLabel = (await tableRows(page)).map(([i]) => data.models[i]);
  for (let k = 1; k < byLabel.length; ++k) {
    const [a, b] = [byLabel[k - 1], byLabel[k]];
    if (a.target !== b.target) continue;
    const [x, y] = [a.labels[0], b.labels[0]];
    if (x === null ? y !== null : y !== null && x > y) fail(name, `sorted by ${data.labels[0]}: ${x} before ${y}`);
  }

  // The download, read as a TSV reader reads it.
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-tsv")]);
  const lines = readFileSync(await download.path(), "utf8").split("\n");
  if (lines.pop() !== "") fail(name, "the TSV does not end with a line break");
  const [header, ...rows] = lines.map((l) => l.split("\t"));
  const want = ["rank", "path", "target", "residues", "calQVSCB4", "calQVSCB4_z", "calQV", "calQV_z", ...data.labels];
  if (JSON.stringify(header) !== JSON.stringify(want)) fail(name, `TSV header ${header}`);
  const order = await tableRows(page);
  if (rows.length !== order.length) fail(name, `TSV of ${rows.length} rows, table of ${order.length}`);
  const field = (v) => (v === null || v === undefined ? "" : String(v));
  order.forEach(([i, n], k) => {
    const m = data.models[i], r = rows[k] || [], a = m.calQVSCB4 || {}, b = m.calQV || {};
    const expected = [String(n), m.path, m.target, field(a.Nres), field(a.total), field(a.z), field(b.total), field(b.z), ...data.labels.map((_, c) => field((m.labels || [])[c]))];
    if (JSON.stringify(r) !== JSON.stringify(expected)) fail(name, `TSV row ${k}: ${r} is not ${expected}`);
  });
  console.log(`${name}: ${data.labels.length} label columns, ${labelled} of ${cells.length} models labelled, TSV of ${rows.length} rows`);
  await page.click('th[data-key="rank"]');
}

// The strained list of the open model: its ten highest local_z, highest
// first, each tagged strained exactly when above the natives' threshold and
// chain end exactly when near one.
async function checkStrainedList(page, name, data) {
  const shown = await page.evaluate(() =>
    [...document.querySelectorAll("#strained-list button")].map((b) => ({
      row: +b.dataset.residue,
      strained: !!b.querySelector(".tag.strained"),
      end: !!b.querySelector(".tag.chain-end"),
    })));
  const m = await page.evaluate(() => window.qvReport.data.models.indexOf(window.qvReport.open));
  // The page's data as sent: the residues in named columns.
  const { localZ, chainEnd } = data.models[m].profile.residues;
  const threshold = data.strained[data.models[m].profile.program];
  if (localZ.some((z) => z === null) || threshold === null) return fail(name, "no local_z or no strain threshold");
  const top = localZ.map((z, k) => k).sort((a, b) => localZ[b] - localZ[a] || a - b).slice(0, 10);
  if (JSON.stringify(shown.map((e) => e.row)) !== JSON.stringify(top)) fail(name, `strained list ${shown.map((e) => e.row)}, highest local_z ${top}`);
  for (const e of shown) {
    if (e.strained !== localZ[e.row] > threshold) fail(name, `row ${e.row} (local_z ${localZ[e.row]}) tagged strained: ${e.strained}`);
    if (e.end !== chainEnd[e.row]) fail(name, `row ${e.row} tagged chain end: ${e.end}`);
  }
  const key = await page.locator("#colour-note").textContent();
  if (!key.includes(threshold.toFixed(2))) fail(name, `the colour key does not give the threshold ${threshold}: ${key}`);
}

// Two models of which one has a part moved away: residues far from it keep
// their local_z, and with it their colour, though the models' ranges differ.
async function checkScale(page, name, data) {
  const colours = [], ticks = [];
  for (const i of [0, 1]) {
    await page.evaluate((i) => window.qvReport.openModel(i), i);
    await page.waitForFunction((i) => window.qvReport.ready && window.qvReport.open === window.qvReport.data.models[i], i, { timeout: 30000 });
    colours.push(await page.evaluate(() => window.qvReport.open.profile.rows.map((r, k) => window.qvReport.colour({ b: k + 1 }))));
    ticks.push(await page.$$eval("#profile-panel .y-axis text", (ts) => ts.map((t) => t.textContent + "@" + t.getAttribute("y")).join()));
  }
  // One y axis for the profiles of a page: their peaks compare by height.
  if (ticks[0] !== ticks[1]) fail(name, `the two profiles' y axes differ: ${ticks[0]} and ${ticks[1]}`);
  const [a, b] = data.models.map((m) => m.profile.residues.localZ);
  const highest = (z) => Math.max(...z);
  if (highest(a) === highest(b)) fail(name, "the two models' highest local_z are equal: the fixture shows nothing");
  let same = 0;
  for (let k = 0; k < Math.min(a.length, b.length); ++k) {
    if (a[k] !== b[k]) continue;
    ++same;
    if (colours[0][k] !== colours[1][k]) fail(name, `row ${k}: local_z ${a[k]} coloured ${colours[0][k]} and ${colours[1][k]}`);
  }
  if (same < 20) fail(name, `only ${same} residues with equal local_z in both models`);
  // Back to the model first shown, so that the page's last check opens another.
  const first = (await tableRows(page))[0][0];
  await page.evaluate((i) => window.qvReport.openModel(i), first);
  await page.waitForFunction((i) => window.qvReport.ready && window.qvReport.open === window.qvReport.data.models[i], first, { timeout: 30000 });
  console.log(`${name}: ${same} residues of equal local_z in two models, coloured alike`);
}

// The plots of the model opened, as the page's DOM holds qv's SVG: the
// natives panel with its cloud and the model marked with its z, the profile
// with a column per residue row; both with qv's axis titles. A click on a
// residue's column marks it in the list and on the profile.
async function checkPlots(page, name, data) {
  const found = await page.evaluate(() => {
    const natives = document.querySelector("#natives-panel > svg"), profile = document.querySelector("#profile-panel > svg");
    const texts = (svg) => (svg ? [...svg.querySelectorAll("text")].map((t) => t.textContent) : []);
    return {
      model: window.qvReport.data.models.indexOf(window.qvReport.open),
      natives: natives && {
        cloud: natives.querySelectorAll(".natives circle").length,
        marks: natives.querySelectorAll("g.model .mark").length,
        texts: texts(natives),
        width: natives.getBoundingClientRect().width,
      },
      profile: profile && {
        columns: [...profile.querySelectorAll("[data-residue]")].map((c) => +c.dataset.residue),
        ticks: [...profile.querySelectorAll(".y-axis text")].map((t) => [+t.textContent, +t.getAttribute("y")]),
        threshold: [...profile.querySelectorAll("line.threshold")].map((l) => [+l.dataset.value, +l.getAttribute("y1")]),
        means: [...profile.querySelectorAll('polyline[stroke="#1f5fbf"]')].flatMap((l) => l.getAttribute("points").split(" ").map((p) => +p.split(",")[1])),
        lines: profile.querySelectorAll("polyline").length,
        texts: texts(profile),
        width: profile.getBoundingClientRect().width,
      },
    };
  });
  const m = data.models[found.model], program = m.profile.program;
  const yTitle = "Energy per residue (kcal/mol)";
  const { localZ } = m.profile.residues;
  const byZ = localZ.every((z) => z !== null);
  const profileTitle = byZ ? "local_z (higher is more strained)" : yTitle;
  if (!found.natives) fail(name, "no natives panel");
  else {
    const among = found.natives.texts.map((t) => t.match(/^(\S+) z = (\S+) among (\d+) training natives$/)).find(Boolean);
    const marked = found.natives.texts.find((t) => t.startsWith("this structure, z = "));
    if (!among || among[1] !== program || +among[3] !== found.natives.cloud) fail(name, `natives panel: ${found.natives.cloud} dots, title ${among}`);
    if (found.natives.marks !== 1 || !marked || Math.abs(+marked.split("= ")[1] - m[program].z) > 0.0051)
      fail(name, `natives panel marks ${found.natives.marks}: ${marked}, z ${m[program].z}`);
    if (!found.natives.texts.includes(yTitle) || !found.natives.texts.includes("Residues (log scale)")) fail(name, `natives axis titles: ${found.natives.texts}`);
  }
  if (!found.profile) fail(name, "no profile");
  else {
    const rows = m.profile.residues.number.length;
    if (JSON.stringify(found.profile.columns) !== JSON.stringify([...Array(rows).keys()])) fail(name, `profile columns ${found.profile.columns.length} of ${rows} rows`);
    if (found.profile.lines < 2 || !found.profile.texts.includes(profileTitle) || !found.profile.texts.includes("Residue"))
      fail(name, `profile: ${found.profile.lines} lines, texts ${found.profile.texts.slice(0, 6)}`);
    // The bold line is local_z (what the colours and the list follow) and
    // the dashed one the strain threshold, both where the y axis's ticks
    // put them; with no residue norms, the running mean of the energy.
    const [[v0, y0], [v1, y1]] = [found.profile.ticks[0], found.profile.ticks[found.profile.ticks.length - 1]];
    const at = (v) => y0 + ((Math.min(Math.max(v, v0), v1) - v0) / (v1 - v0)) * (y1 - y0);
    const want = byZ ? localZ : m.profile.residues.mean;
    const off = want.map((v, k) => Math.abs(at(v) - found.profile.means[k])).filter((d) => !(d < 0.02 * Math.abs(y1 - y0)));
    if (found.profile.means.length !== rows || off.length) fail(name, `profile's running line: ${off.length} of ${rows} points off ${byZ ? "local_z" : "the mean"}`);
    const threshold = data.strained[program];
    const drawn = found.profile.threshold;
    if (byZ && threshold !== null
      ? drawn.length !== 1 || Math.abs(drawn[0][0] - threshold) > 1e-4 || Math.abs(drawn[0][1] - at(threshold)) > 0.02
      : drawn.length !== 0) fail(name, `threshold drawn ${JSON.stringify(drawn)}, the natives' ${threshold}`);
    // Readable: neither plot shrunk below four fifths of its size.
    for (const [panel, width, natural] of [["natives", found.natives && found.natives.width, 700], ["profile", found.profile.width, 760]])
      if (!(width >= 0.78 * natural)) fail(name, `the ${panel} plot is ${width} px wide of its ${natural}`);
  }
  // A column clicked (the last listed residue's): marked there and in the list.
  const k = await page.locator("#strained-list button").last().getAttribute("data-residue");
  await page.locator(`#profile-panel [data-residue="${k}"]`).click({ force: true });
  const current = await page.evaluate(() => ({
    list: [...document.querySelectorAll("#strained-list button.current")].map((b) => b.dataset.residue),
    profile: [...document.querySelectorAll("#profile-panel .current")].map((c) => c.dataset.residue),
    focus: window.qvReport.focus,
  }));
  if (JSON.stringify(current) !== JSON.stringify({ list: [k], profile: [k], focus: +k })) fail(name, `column ${k} clicked: ${JSON.stringify(current)}`);
}

async function viewShot(page) {
  return page.locator("#viewer").screenshot();
}

// A model whose keys of chain, number and insertion code repeat: the atoms,
// in their order, fall into runs of one residue, each run taking the first
// row of its key not yet taken. Each strained residue listed colours the
// atoms of its own run alone and, clicked, marks them alone. No atom of a
// row is left grey.
async function checkRows(page, name) {
  const found = await page.evaluate(() => {
    const report = window.qvReport;
    const rows = report.open.profile.rows;
    const atoms = report.viewer.getModel().selectedAtoms({});
    const unmatched = new Map();
    rows.forEach((r, k) => {
      const key = [r.chain, r.number, r.icode, r.name].join("|");
      unmatched.set(key, [...(unmatched.get(key) || []), k]);
    });
    const runs = [];
    for (const a of atoms) {
      const key = [a.chain.trim(), a.resi, a.icode.trim(), a.resn.trim()].join("|");
      const last = runs[runs.length - 1];
      if (last && last.key === key && last.atoms[last.atoms.length - 1] === a.index - 1) last.atoms.push(a.index);
      else runs.push({ key, atoms: [a.index], row: (unmatched.get(key) || []).shift() });
    }
    const atomsOf = new Map(runs.filter((r) => r.row !== undefined).map((r) => [r.row, r.atoms]));
    const out = { rows: rows.length, matched: atomsOf.size, grey: 0, icodes: 0, lists: [] };
    for (const run of runs)
      for (const i of run.atoms) {
        if (run.row !== undefined && report.colour(atoms[i]) === "#b0b0b0") ++out.grey;
        if (atoms[i].icode.trim()) ++out.icodes;
      }
    const probe = document.createElement("span");
    document.body.appendChild(probe);
    for (const b of document.querySelectorAll("#strained-list button")) {
      const k = +b.dataset.residue;
      const own = atomsOf.get(k) || [];
      const swatch = getComputedStyle(b.querySelector(".swatch")).backgroundColor;
      const coloured = own.map((i) => {
        probe.style.backgroundColor = report.colour(atoms[i]);
        return getComputedStyle(probe).backgroundColor;
      });
      b.click();
      const marked = atoms.filter((a) => a.style.stick && a.style.stick.radius === 0.35).map((a) => a.index);
      out.lists.push({ row: [rows[k].chain, rows[k].number, rows[k].icode, rows[k].name].join(" "), swatch, coloured: [...new Set(coloured)], marked: marked.join(), own: own.join() });
    }
    probe.remove();
    return out;
  });
  if (found.matched !== found.rows) fail(name, `${found.matched} of ${found.rows} rows found among the atoms`);
  if (found.grey !== 0) fail(name, `${found.grey} atoms of rows grey`);
  if (found.icodes === 0) fail(name, "no insertion codes in the model");
  for (const l of found.lists) {
    if (l.coloured.length !== 1 || l.coloured[0] !== l.swatch) fail(name, `row ${l.row}: atoms coloured ${l.coloured}, listed ${l.swatch}`);
    if (l.marked !== l.own) fail(name, `row ${l.row}: atoms ${l.marked} marked, its own are ${l.own}`);
  }
  console.log(`${name}: ${found.rows} rows in their own colours, ${found.lists.length} strained residues marked alone`);
}

for (const pageArgument of pages) {
  const [file, modeList] = pageArgument.split(":");
  const modes = (modeList || "").split(",");
  const name = path.basename(file);
  const context = await browser.newContext({ offline: true, viewport: { width: 1400, height: 1000 } });
  const requests = [];
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith("file:") || url.startsWith("data:") || url.startsWith("blob:")) return route.continue();
    requests.push(url);
    return route.abort();
  });
  const page = await context.newPage();
  const errors = [];
  page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
  page.on("pageerror", (error) => errors.push(String(error)));
  const started = Date.now();
  await page.goto(pathToFileURL(path.resolve(file)).href);
  await page.waitForFunction(() => window.qvReport && window.qvReport.ready, null, { timeout: 60000 });
  console.log(`${name}: open and first model shown in ${Date.now() - started} ms`);

  // The ranking: grouped by target, each ranked by the ranking score, #
  // counting within the target; sorted by another column, # follows it.
  const data = await page.evaluate(() => window.qvReport.data);
  const expectedPairs = expectedRows(data, "rank");
  const expected = expectedPairs.map(([i]) => i);
  const shownRows = await tableRows(page);
  if (JSON.stringify(shownRows) !== JSON.stringify(expectedPairs)) fail(name, `ranking ${JSON.stringify(shownRows)} is not ${JSON.stringify(expectedPairs)}`);
  await page.click('th[data-key="calQV.total"]');
  const byCalQV = await tableRows(page);
  if (JSON.stringify(byCalQV) !== JSON.stringify(expectedRows(data, "calQV.total"))) fail(name, `sorted by calQV: ${JSON.stringify(byCalQV)}`);
  await page.click('th[data-key="rank"]');
  if (JSON.stringify(await tableRows(page)) !== JSON.stringify(expectedPairs)) fail(name, "the ranking changed after sorting back");

  if (modes.includes("no-3d")) {
    const note = await page.locator("#viewer-note").textContent();
    if (!(await page.locator("#viewer-note").isVisible()) || !/3D/.test(note)) fail(name, "no note of the missing 3D view");
    if ((await page.locator("#viewer canvas").count()) !== 0) fail(name, "a 3D canvas without a viewer");
  } else {
    // The model fills the view, whose canvas fills its panel.
    await page.waitForTimeout(200);
    const before = await viewShot(page);
    const sizes = await page.evaluate(() => {
      const box = document.getElementById("viewer"), canvas = box.querySelector("canvas").getBoundingClientRect();
      return { box: [box.clientWidth, box.clientHeight], canvas: [Math.round(canvas.width), Math.round(canvas.height)] };
    });
    if (Math.abs(sizes.box[0] - sizes.canvas[0]) > 2 || Math.abs(sizes.box[1] - sizes.canvas[1]) > 2) fail(name, `canvas ${sizes.canvas} in a panel ${sizes.box}`);
    const fitted = drawnBox(await pixels(page, before), before.readUInt32BE(16));  // the PNG's width
    if (Math.max(fitted.width, fitted.height) < 0.7) fail(name, `the model spans ${fitted.width.toFixed(2)} x ${fitted.height.toFixed(2)} of the view`);
    console.log(`${name}: the model spans ${fitted.width.toFixed(2)} x ${fitted.height.toFixed(2)} of the view`);
    // A strained residue clicked moves the view to it.
    const view = await page.evaluate(() => window.qvReport.viewer.getView());
    await page.locator("#strained-list button").first().click();
    await page.waitForTimeout(200);
    const moved = await page.evaluate(() => window.qvReport.viewer.getView());
    const after = await viewShot(page);
    if (JSON.stringify(view) === JSON.stringify(moved)) fail(name, "the view did not move to the residue clicked");
    if (before.equals(after)) fail(name, "the picture did not change after a click");
    // Drawn: not blank, and in the colour of the most strained residue,
    // which is now in the middle of it.
    const swatch = hexColour(await page.locator("#strained-list .swatch").first().evaluate((e) => getComputedStyle(e).backgroundColor));
    const rgba = await pixels(page, after);
    let drawn = 0, strained = 0;
    const want = swatch[0] + swatch[1] + swatch[2];
    for (let i = 0; i < rgba.length; i += 4) {
      const [r, g, b] = [rgba[i], rgba[i + 1], rgba[i + 2]];
      if (r < 235 || g < 235 || b < 235) ++drawn;
      // Shading darkens a colour but keeps its proportions.
      // The white background is not the residue, whatever its colour.
      const sum = r + g + b;
      if (sum > 60 && sum < 3 * 235 && [r, g, b].every((c, k) => Math.abs(c / sum - swatch[k] / want) < 0.05)) ++strained;
    }
    const total = rgba.length / 4;
    if (drawn < total * 0.02) fail(name, `3D view blank: ${drawn} of ${total} pixels drawn`);
    // A residue near a native's typical one is near white: its colour cannot be told from the background.
    const pale = swatch.every((c) => c >= 225);
    if (!pale && strained < 50) fail(name, `few pixels in the colour of the most strained residue ${swatch} (${strained})`);
    console.log(`${name}: ${drawn} of ${total} view pixels drawn, ${strained} in the most strained colour`);
  }
  await checkPlots(page, name, data);
  if (modes.includes("no-3d")) {
    // These tables have no residue norms: the key says the colours are the model's own range.
    const key = await page.locator("#colour-note").textContent();
    if (!/no residue norms/.test(key)) fail(name, `colour key without residue norms: ${key}`);
  } else await checkStrainedList(page, name, data);
  if (modes.includes("rows")) await checkRows(page, name);
  if (modes.includes("scale")) await checkScale(page, name, data);
  if (modes.includes("targets")) await checkTargets(page, name, data);
  if (modes.includes("labels")) await checkLabels(page, name, data);
  if (modes.includes("confidence")) await checkConfidence(page, name, data);
  // Another model opened from the table shows its own panels.
  if (data.models.length > 1) {
    const last = expected[expected.length - 1];
    // A software-drawn view on a busy machine can hold the page for a while.
    await page.click(`#ranking-table tbody tr[data-index="${last}"]`, { timeout: 90000 });
    await page.waitForFunction((i) => window.qvReport.ready && window.qvReport.open === window.qvReport.data.models[i], last, { timeout: 30000 }).catch(() => {});
    const title = await page.locator("#model-title").getAttribute("title");
    if (title !== data.models[last].path) fail(name, `opened ${title}, not ${data.models[last].path}`);
  }
  await page.screenshot({ path: path.join(screenshots, name.replace(/\.html$/, ".png")), fullPage: true });
  if (errors.length) fail(name, `console errors: ${errors.join(" | ")}`);
  if (requests.length) fail(name, `network requests: ${requests.join(" ")}`);
  await context.close();
}
await browser.close();
for (const f of failures) console.error("FAIL " + f);
process.exit(failures.length ? 1 : 0);
