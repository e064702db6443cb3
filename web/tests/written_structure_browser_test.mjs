// Opens an mmCIF file that qv profile --write-structure wrote in the report
// page's own 3D viewer (3Dmol.js from web/node_modules), in headless Chromium
// with the network off, and checks it as the viewer reads it: every atom of
// _atom_site, in its order, with its chain, residue, name and B-factor, and a
// cartoon drawn coloured by those B-factors.
// Usage: node written_structure_browser_test.mjs VIEWER_JS FILE.cif
import { chromium } from "playwright-core";
import { readFileSync } from "node:fs";
// upng-js comes with 3Dmol.js (its dependency, pinned in package-lock.json).
import UPNG from "upng-js";

const [viewerScript, file] = process.argv.slice(2);
const text = readFileSync(file, "utf8");
const failures = [];

// The rows of the _atom_site loop as a CIF reader splits them (the values qv
// writes hold no blanks within quotes).
function atomSites(cif) {
  const lines = cif.split("\n");
  const start = lines.findIndex((l) => l.startsWith("_atom_site."));
  const tags = [];
  let at = start;
  for (; lines[at].startsWith("_atom_site."); ++at) tags.push(lines[at].trim().slice("_atom_site.".length));
  const rows = [];
  for (; at < lines.length && lines[at].trim() !== "" && !lines[at].startsWith("#") && !lines[at].startsWith("_") &&
    !lines[at].startsWith("loop_"); ++at) {
    const fields = lines[at].trim().split(/\s+/).map((v) => v.replace(/^(['"])(.*)\1$/, "$2"));
    rows.push(Object.fromEntries(tags.map((t, i) => [t, fields[i]])));
  }
  return rows;
}

const sites = atomSites(text);
if (sites.length === 0) failures.push("no _atom_site rows in the file");

const browser = await chromium.launch({
  executablePath: process.env.QV_CHROMIUM || "/usr/bin/chromium",
  args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"],
});
try {
  const context = await browser.newContext({ offline: true });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  await page.setContent('<div id="v" style="width:400px;height:400px;position:relative"></div>');
  await page.addScriptTag({ path: viewerScript });
  const read = await page.evaluate((cif) => {
    const viewer = $3Dmol.createViewer(document.getElementById("v"), { backgroundColor: "white" });
    const model = viewer.addModel(cif, "cif");
    const atoms = model.selectedAtoms({});
    const bs = atoms.map((a) => a.b);
    viewer.setStyle({}, { cartoon: { colorscheme: { prop: "b", gradient: "rwb", min: Math.min(...bs), max: Math.max(...bs) } } });
    viewer.zoomTo();
    viewer.render();
    return atoms.map((a) => ({ chain: a.chain, resi: a.resi, resn: a.resn, atom: a.atom, b: a.b }));
  }, text);
  if (read.length !== sites.length) failures.push(`the viewer read ${read.length} atoms of ${sites.length}`);
  const n = Math.min(read.length, sites.length);
  let wrong = 0;
  for (let i = 0; i < n; ++i) {
    const s = sites[i];
    const a = read[i];
    const same = a.chain === s.auth_asym_id && a.resi === +s.auth_seq_id && a.resn === s.label_comp_id &&
      a.atom === s.label_atom_id && Math.abs(a.b - +s.B_iso_or_equiv) < 1e-6;
    if (!same && wrong++ < 5) failures.push(`atom ${i}: the viewer read ${JSON.stringify(a)}, the file has ${JSON.stringify(s)}`);
  }
  // The cartoon is drawn: the canvas holds more than the white background.
  const png = await page.locator("#v canvas").first().screenshot();
  const image = UPNG.decode(png);
  const rgba = new Uint8Array(UPNG.toRGBA8(image)[0]);
  let coloured = 0;
  for (let i = 0; i < rgba.length; i += 4) if (rgba[i] < 240 || rgba[i + 1] < 240 || rgba[i + 2] < 240) ++coloured;
  if (coloured < 1000) failures.push(`the cartoon covers ${coloured} pixels`);
  for (const e of errors) failures.push(`page error: ${e}`);
  console.log(`${file}: ${read.length} atoms read by the viewer, ${coloured} pixels drawn`);
} finally {
  await browser.close();
}
if (failures.length) {
  for (const f of failures) console.error(f);
  process.exit(1);
}
