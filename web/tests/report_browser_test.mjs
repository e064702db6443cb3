// Opens pages of qv report in headless Chromium with the network off and
// checks them as a reader meets them: no console error, the ranking in the
// order of the energies, a 3D view that is drawn in the colours of the
// energies and that moves to a strained residue clicked.
// Usage: node report_browser_test.mjs SCREENSHOT_DIR PAGE.html[:no-3d] ...
import { chromium } from "playwright-core";
import path from "node:path";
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
    const rows = report.open.profile.residues;
    const atoms = report.viewer.getModel().selectedAtoms({});
    const unmatched = new Map();
    rows.forEach((r, k) => {
      const key = [r[0], r[1], r[2], r[3]].join("|");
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
      out.lists.push({ row: rows[k].slice(0, 4).join(" "), swatch, coloured: [...new Set(coloured)], marked: marked.join(), own: own.join() });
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
  const [file, mode] = pageArgument.split(":");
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

  // The ranking: rows in the order of the calQVSCB4 energies, lowest first.
  const data = await page.evaluate(() => window.qvReport.data);
  const order = await page.$$eval("#ranking-table tbody tr", (rows) => rows.map((r) => +r.dataset.index));
  const energy = (m) => (m.calQVSCB4 && m.calQVSCB4.ok ? m.calQVSCB4.total : Infinity);
  const expected = data.models.map((m, i) => i).sort((a, b) => energy(data.models[a]) - energy(data.models[b]));
  if (JSON.stringify(order) !== JSON.stringify(expected)) fail(name, `ranking ${order} is not ${expected}`);
  const shown = await page.$$eval("#ranking-table tbody tr td:nth-child(5)", (cells) => cells.map((c) => c.textContent));
  const values = shown.map(Number).filter((v) => Number.isFinite(v));
  if (values.some((v, i) => i > 0 && v < values[i - 1])) fail(name, `energies shown out of order: ${shown}`);
  // Sorting by another column and back keeps the table whole.
  await page.click('th[data-key="calQV.total"]');
  await page.click('th[data-key="rank"]');
  const again = await page.$$eval("#ranking-table tbody tr", (rows) => rows.map((r) => +r.dataset.index));
  if (JSON.stringify(again) !== JSON.stringify(expected)) fail(name, "the ranking changed after sorting back");

  // The panels of the model opened.
  const panels = await page.evaluate(() => ({
    natives: document.querySelectorAll("#natives-panel svg circle").length,
    marked: document.querySelectorAll("#natives-panel svg .this-model").length,
    lines: document.querySelectorAll("#profile-panel svg polyline").length,
    strained: document.querySelectorAll("#strained-list button").length,
  }));
  if (panels.natives === 0 || panels.marked !== 1) fail(name, `natives panel: ${JSON.stringify(panels)}`);
  if (panels.lines < 2 || panels.strained === 0) fail(name, `profile or strained list: ${JSON.stringify(panels)}`);

  if (mode === "no-3d") {
    const note = await page.locator("#viewer-note").textContent();
    if (!(await page.locator("#viewer-note").isVisible()) || !/3D/.test(note)) fail(name, "no note of the missing 3D view");
    if ((await page.locator("#viewer canvas").count()) !== 0) fail(name, "a 3D canvas without a viewer");
  } else {
    // A strained residue clicked moves the view to it.
    await page.waitForTimeout(200);
    const before = await viewShot(page);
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
      const sum = r + g + b;
      if (sum > 60 && [r, g, b].every((c, k) => Math.abs(c / sum - swatch[k] / want) < 0.05)) ++strained;
    }
    const total = rgba.length / 4;
    if (drawn < total * 0.02) fail(name, `3D view blank: ${drawn} of ${total} pixels drawn`);
    if (strained < 50) fail(name, `few pixels in the colour of the most strained residue ${swatch} (${strained})`);
    console.log(`${name}: ${drawn} of ${total} view pixels drawn, ${strained} in the most strained colour`);
  }
  if (mode === "rows") await checkRows(page, name);
  // Another model opened from the table shows its own panels.
  if (data.models.length > 1) {
    const last = expected[expected.length - 1];
    await page.click(`#ranking-table tbody tr[data-index="${last}"]`);
    await page.waitForFunction((i) => window.qvReport.ready && window.qvReport.open === window.qvReport.data.models[i], last, { timeout: 30000 }).catch(() => {});
    const title = await page.locator("#model-title").textContent();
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
