// The script of qv report's pages: the ranking table, and for the model
// opened its plots as qv draws them (the natives panel, the profile), the
// strained list and the 3D view, linked by the residue pointed at. Its pure
// functions come first; node's test of them (report_page_test.mjs beside it)
// loads this file as a CommonJS module, where the page is not drawn.
"use strict";
(function () {
  const fmt = (v, d) => (v === null || v === undefined || !isFinite(v) ? "\u2013" : v.toFixed(d));

  // Blue (most favourable) through light blue, pale yellow and orange to red
  // (most strained), for t in [0, 1]. No stop is white or grey, nor is any
  // blend of two: the 3D view's shading turns white into the grey of atoms
  // with no energy.
  const stops = [[33, 102, 172], [171, 217, 233], [255, 255, 191], [253, 174, 97], [215, 48, 39]];
  const UNSCORED = "#b0b0b0";
  function colourAt(t) {
    t = Math.min(1, Math.max(0, isFinite(t) ? t : 0.5)) * (stops.length - 1);
    const i = Math.min(stops.length - 2, Math.floor(t)), f = t - i;
    const c = stops[i].map((a, k) => Math.round(a + (stops[i + 1][k] - a) * f));
    return "#" + c.map((x) => x.toString(16).padStart(2, "0")).join("");
  }

  // A profile's residues as the page data sends them, named columns of one
  // length (chain, number, icode, name, total, mean: the running mean of
  // the total, z, localZ, chainEnd), turned into one object per residue.
  function residueRows(columns) {
    const names = Object.keys(columns);
    return columns[names[0]].map((_, k) => Object.fromEntries(names.map((n) => [n, columns[n][k]])));
  }

  // Colours follow local_z on one scale for every model (white a native's
  // typical residue, red beyond +Z_RANGE, where the worst parts of poor
  // models lie); without residue norms, the running mean of the energy on
  // the model's own range. `threshold`: the natives' 95th percentile of
  // local_z, or null.
  const Z_RANGE = 1.5;
  function colourScale(residues, threshold) {
    if (residues.length && residues.every((r) => r.localZ !== null))
      return { z: true, lo: -Z_RANGE, hi: Z_RANGE, value: (r) => r.localZ, threshold: threshold === undefined ? null : threshold };
    const means = residues.map((r) => r.mean);
    return { z: false, lo: Math.min(...means), hi: Math.max(...means), value: (r) => r.mean, threshold: null };
  }
  const colourOf = (v, s) => colourAt(s.hi > s.lo ? (v - s.lo) / (s.hi - s.lo) : 0.5);
  const shownValue = (r, s) => (s.z ? "local_z " + r.localZ.toFixed(2) : r.mean.toFixed(1) + " kcal/mol");
  const residueName = (r) => r.name + " " + (r.chain ? r.chain + ":" : "") + r.number + r.icode;

  // The `count` highest residues on the scale, highest first (ties in
  // chain order): each row's index, whether it is above the strain
  // threshold and whether it is near a chain end.
  function strainedRows(residues, s, count = 10) {
    return residues
      .map((r, k) => k)
      .sort((a, b) => s.value(residues[b]) - s.value(residues[a]) || a - b)
      .slice(0, count)
      .map((k) => ({ row: k, strained: s.threshold !== null && residues[k].localZ > s.threshold, chainEnd: residues[k].chainEnd }));
  }

  // What a model ranks by within its target: calQVSCB4 z where the tables
  // have natives, else its energy per residue (the same order for models of
  // one length; z puts models of other lengths on one scale). With the
  // models' confidence read (byZconf), calQVSCB4 zconf, which is z itself
  // for a model without confidence. null: none.
  function rankScore(m, byZ, byZconf) {
    const p = m.calQVSCB4;
    if (!p || !p.ok) return null;
    if (byZ && byZconf && p.zconf !== undefined && p.zconf !== null) return p.zconf;
    return byZ ? p.z : p.total / p.Nres;
  }

  // A TSV file of a header and rows of values, numbers in full precision,
  // none an empty field. TSV has no quoting: a tab or line break within a
  // value is written as a space.
  function tsvText(header, rows) {
    const field = (v) => (v === null || v === undefined || (typeof v === "number" && !isFinite(v)) ? "" : String(v).replace(/[\t\r\n]/g, " "));
    return [header, ...rows].map((r) => r.map(field).join("\t")).join("\n") + "\n";
  }

  if (typeof module !== "undefined") {
    module.exports = { UNSCORED, tsvText, residueRows, colourAt, colourScale, colourOf, shownValue, residueName, strainedRows, rankScore, Z_RANGE };
    return;
  }

  const data = JSON.parse(document.getElementById("qv-data").textContent);
  const report = { data, viewer: null, open: null, ready: false, focus: null };
  window.qvReport = report;
  const $ = (id) => document.getElementById(id);
  const note = (text) => {
    const p = document.createElement("p");
    p.className = "note";
    p.textContent = text;
    return p;
  };

  // Provenance: which tables and which version made the page.
  const t = data.tables;
  $("provenance").textContent = "Made by qv " + data.qv + " on " + data.created + " with the count tables in " +
    t.folder + " (fingerprint " + t.fingerprint + ")" + (t.nativesNote ? "; " + t.nativesNote : "");
  $("footer-text").textContent = data.viewer
    ? "3D view: " + data.viewer.name + " " + data.viewer.version + " (" + data.viewer.licence + "), bundled in this page; its licence:"
    : "This page has no 3D view.";
  $("viewer-licence").hidden = !data.viewer;
  $("viewer-licence-text").textContent = document.getElementById("qv-viewer-licence").textContent;
  if (!data.viewer || typeof $3Dmol === "undefined") {
    $("viewer-note").hidden = false;
    $("viewer-note").textContent = data.viewerNote || "The 3D viewer did not load; the page is shown without 3D.";
  }

  // Ranking table, grouped by target and ranked within each.
  const models = data.models;
  for (const m of models) if (m.profile) m.profile.rows = residueRows(m.profile.residues);
  const byZ = !!(data.natives && data.natives.calQVSCB4);
  const byZconf = byZ && !!data.confidence;
  report.rankBy = byZconf ? "calQVSCB4 zconf" : byZ ? "calQVSCB4 z" : "calQVSCB4 energy per residue";
  $("ranking-table").querySelector('th[data-key="rank"]').title =
    "Rank within the target under the current order; sorts by " + report.rankBy + ", lowest first";
  function value(m, key) {
    if (key === "rank") return rankScore(m, byZ, byZconf);
    if (key.startsWith("labels.")) return m.labels ? m.labels[+key.slice(7)] : null;
    if (key === "Nres") return (m.calQVSCB4 && m.calQVSCB4.ok ? m.calQVSCB4 : m.calQV || {}).Nres;
    const [a, b] = key.split(".");
    if (!b) return m[a];
    return m[a] && m[a].ok ? m[a][b] : null;
  }
  // The user's columns (qv report --labels), after the scores.
  const labelColumns = data.labels || [];
  const headRow = $("ranking-table").tHead.rows[0];
  // With the models' confidence, its mean and the combined column beside z.
  if (data.confidence) {
    const after = headRow.querySelector('th[data-key="calQVSCB4.z"]');
    // In the order of the cells: pLDDT, then zconf.
    const columns = [
      ["confidence", "pLDDT", "the model's mean predicted confidence over its residues (0\u2013100, higher is " +
        "more confident), read from its B-factors; \u2013 when they are no confidence"],
      ["calQVSCB4.zconf", "calQVSCB4 zconf", "z \u2212 (mean pLDDT \u2212 70) / 20, z itself without confidence: " +
        "reads as a z, lower is better; the default ranking"]];
    for (const [key, text, title] of columns.reverse()) {
      const th = document.createElement("th");
      th.dataset.key = key;
      th.textContent = text;
      th.title = title;
      after.after(th);
    }
    $("ranking-key").hidden = false;
    $("ranking-key").textContent = "pLDDT: each model's mean predicted confidence (0\u2013100, higher is more " +
      "confident). zconf: calQVSCB4 z less (pLDDT \u2212 70) / 20, so that at pLDDT 70 it equals z and every 20 " +
      "points above count as one unit of z better; lower is better, and the models of a target rank by it.";
  }
  labelColumns.forEach((name, k) => {
    const th = document.createElement("th");
    th.dataset.key = "labels." + k;
    // A column of words reads from the left, as the model's name does.
    th.className = models.some((m) => m.labels && typeof m.labels[k] === "string") ? "user text" : "user";
    th.textContent = name;
    th.title = name + ", from the label file given to qv report";
    headRow.appendChild(th);
  });
  let sortKey = "rank", sortUp = true;
  const tbody = $("ranking-table").tBodies[0];
  const rows = models.map((m, i) => {
    const tr = document.createElement("tr");
    tr.dataset.index = i;
    if (!m.ok) tr.className = "failed";
    const cells = [
      [null, "num"], [m.label, "text"], [m.target, "text"], [value(m, "Nres"), "num"],
      [value(m, "calQVSCB4.total"), "e"], [value(m, "calQVSCB4.z"), "z"],
      ...(data.confidence ? [[value(m, "confidence"), "c"], [value(m, "calQVSCB4.zconf"), "z"]] : []),
      [value(m, "calQV.total"), "e"], [value(m, "calQV.z"), "z"],
      ...labelColumns.map((_, k) => [value(m, "labels." + k), "user"]),
    ];
    for (const [v, kind] of cells) {
      const td = document.createElement("td");
      if (kind === "text") { td.className = "text"; td.textContent = v; }
      else if (kind === "e") td.textContent = fmt(v, 3);
      else if (kind === "c") {
        td.textContent = fmt(v, 1);
        if (m.confidenceNote) td.title = m.confidenceNote;
      }
      else if (kind === "z") {
        const span = document.createElement("span");
        span.className = "z";
        span.textContent = fmt(v, 2);
        if (v !== null && isFinite(v)) span.style.background = colourAt(0.5 + v / 6);
        td.appendChild(span);
      } else if (kind === "user") {
        td.className = typeof v === "string" ? "text user" : "user";
        td.textContent = v === null || v === undefined ? "\u2013" : v;
      } else td.textContent = v === undefined || v === null ? "\u2013" : v;
      tr.appendChild(td);
    }
    tr.cells[1].title = m.path;
    if (!m.ok) tr.title = m.error;
    tr.addEventListener("click", () => openModel(i));
    return tr;
  });
  const targets = [...new Set(models.map((m) => m.target))].sort((a, b) => a.localeCompare(b));
  for (const target of targets) {
    const option = document.createElement("option");
    option.value = target;
    option.textContent = target + " (" + models.filter((m) => m.target === target).length + ")";
    $("target-filter").appendChild(option);
  }
  const missing = (v) => v === null || v === undefined || (typeof v === "number" && !isFinite(v));
  function compare(a, b) {
    if ($("group").checked && models[a].target !== models[b].target) return models[a].target.localeCompare(models[b].target);
    const x = value(models[a], sortKey), y = value(models[b], sortKey);
    if (missing(x) || missing(y)) return missing(x) - missing(y) || a - b;
    const c = typeof x !== typeof y ? (typeof x === "string") - (typeof y === "string")
      : typeof x === "string" ? x.localeCompare(y) : x - y;
    return (sortUp ? c : -c) || a - b;
  }
  function drawTable() {
    const filter = $("filter").value.toLowerCase(), target = $("target-filter").value;
    const order = models.map((m, i) => i).sort(compare);
    const shown = order.filter((i) => (!target || models[i].target === target) &&
      (!filter || (models[i].path + " " + models[i].target).toLowerCase().includes(filter)));
    // # counts within each target, in the order shown.
    const counts = new Map();
    let previous = null;
    for (const i of shown) {
      const t = models[i].target, n = (counts.get(t) || 0) + 1;
      counts.set(t, n);
      rows[i].cells[0].textContent = n;
      rows[i].classList.toggle("first-of-target", $("group").checked && previous !== null && t !== previous);
      previous = t;
    }
    tbody.replaceChildren(...shown.map((i) => rows[i]));
    report.shown = shown;
    for (const th of document.querySelectorAll("#ranking-table th"))
      th.setAttribute("aria-sort", th.dataset.key === sortKey ? (sortUp ? "ascending" : "descending") : "none");
    $("ranking-count").textContent = "(" + shown.length + " of " + models.length + " models, " + counts.size + " of " +
      targets.length + (targets.length === 1 ? " target" : " targets") + "; ranked within each target by " + report.rankBy +
      "; click a row to open it)";
  }
  for (const th of document.querySelectorAll("#ranking-table th"))
    th.addEventListener("click", () => {
      sortUp = th.dataset.key === sortKey ? !sortUp : true;
      sortKey = th.dataset.key;
      drawTable();

  // The ranking as shown (its order, filter and #) downloaded as TSV: the
  // scores in full, the user's columns after them.
  const withConfidence = (plain, asked) => (data.confidence ? [...plain, ...asked] : plain);
  const tsvKeys = [...withConfidence(["target", "Nres", "calQVSCB4.total", "calQVSCB4.z"], ["confidence", "calQVSCB4.zconf"]),
    "calQV.total", "calQV.z", ...labelColumns.map((_, k) => "labels." + k)];
  const tsvHeader = ["rank", "path", ...withConfidence(["target", "residues", "calQVSCB4", "calQVSCB4_z"], ["confidence", "calQVSCB4_zconf"]),
    "calQV", "calQV_z", ...labelColumns];
  report.rankingTsv = () => tsvText(tsvHeader, report.shown.map((i) =>
    [+rows[i].cells[0].textContent, models[i].path, ...tsvKeys.map((key) => value(models[i], key))]));
  $("download-tsv").addEventListener("click", () => {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([report.rankingTsv()], { type: "text/tab-separated-values" }));
    a.download = "ranking.tsv";
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  });
    });
  for (const id of ["filter", "target-filter", "group"]) $(id).addEventListener("input", drawTable);
  drawTable();

  // Text packed into the page (gzip, then base64): the structures and the plots.
  async function unpacked(text) {
    const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return await new Response(stream).text();
  }

  // The plots are qv's own SVG, as qv profile writes them: parsed, not drawn here.
  const svgNs = "http://www.w3.org/2000/svg";
  function parsedSvg(text) {
    return document.importNode(new DOMParser().parseFromString(text, "image/svg+xml").documentElement, true);
  }

  // The model among its program's natives: the page's one frame with the
  // model's title and mark over it.
  async function nativesPanel(m) {
    const program = m.profile.program;
    const frame = data.natives && data.natives[program];
    if (!frame || !m.plots.natives)
      return note("No natives panel: " + (t.nativesNote || "the tables came without natives for " + program) + ".");
    const [frameText, ownText] = await Promise.all([unpacked(frame.svg), unpacked(m.plots.natives)]);
    const svg = parsedSvg(frameText);
    const own = parsedSvg('<svg xmlns="' + svgNs + '">' + ownText + "<\/svg>");
    const g = document.createElementNS(svgNs, "g");
    g.setAttribute("class", "model");
    g.append(...own.childNodes);
    svg.appendChild(g);
    return svg;
  }

  // The profile: pointing at a residue's column marks it in the list, a
  // click centres the 3D view on it.
  const listButton = (k) => document.querySelector('#strained-list button[data-residue="' + k + '"]');
  async function profilePanel(m) {
    const svg = parsedSvg(await unpacked(m.plots.profile));
    const residueAt = (event) => {
      const column = event.target.closest("[data-residue]");
      return column ? +column.dataset.residue : null;
    };
    svg.addEventListener("click", (event) => {
      const k = residueAt(event);
      if (k !== null) focusResidue(k);
    });
    for (const [type, on] of [["mouseover", true], ["mouseout", false]])
      svg.addEventListener(type, (event) => {
        const k = residueAt(event), b = k === null ? null : listButton(k);
        if (b) b.classList.toggle("hover", on);
      });
    return svg;
  }
  const profileColumn = (k) => document.querySelector('#profile-panel [data-residue="' + k + '"]');

  function strainedList(m) {
    const list = $("strained-list");
    list.replaceChildren();
    const res = m.profile.rows, s = colourScale(res, data.strained ? data.strained[m.profile.program] : null);
    for (const e of strainedRows(res, s)) {
      const r = res[e.row];
      const li = document.createElement("li");
      const b = document.createElement("button");
      b.dataset.residue = e.row;
      const sw = document.createElement("span");
      sw.className = "swatch";
      sw.style.background = colourOf(s.value(r), s);
      b.append(sw, residueName(r) + "  " + shownValue(r, s));
      const tag = (kind, text, title) => {
        const t = document.createElement("span");
        t.className = "tag " + kind;
        t.textContent = text;
        t.title = title;
        b.appendChild(t);
      };
      if (e.strained) tag("strained", "strained", "local_z above " + s.threshold.toFixed(2) + ", the natives' 95th percentile");
      if (e.chainEnd) tag("chain-end", "chain end", "within " + data.chainEndReach + " residues of a chain end: few neighbours, often loose in natives too");
      b.addEventListener("click", () => focusResidue(e.row));
      for (const [type, on] of [["mouseenter", true], ["mouseleave", false]])
        b.addEventListener(type, () => {
          const column = profileColumn(e.row);
          if (column) column.classList.toggle("hover", on);
        });
      li.appendChild(b);
      list.appendChild(li);
    }
    const strainedCount = s.threshold === null ? 0 : res.filter((r) => r.localZ > s.threshold).length;
    $("strained-note").textContent = s.z
      ? "Highest local_z (each residue's z against natives' residues of its name, averaged over " + data.window +
        " residues); " + (s.threshold === null ? "no strain threshold for this window" : strainedCount + " of " + res.length +
        " residues strained (local_z above " + s.threshold.toFixed(2) + ")") + ". Click one to centre the view on it."
      : "Highest running-mean energy (no residue norms with these tables); click one to centre the view on it.";
    const key = $("colour-key");
    key.replaceChildren();
    const bar = document.createElement("span");
    bar.className = "bar";
    bar.style.background = "linear-gradient(to right, " + [0, 0.25, 0.5, 0.75, 1].map(colourAt).join(", ") + ")";
    if (s.threshold !== null) {
      const tick = document.createElement("span");
      tick.className = "tick";
      tick.style.left = (100 * Math.min(1, Math.max(0, (s.threshold - s.lo) / (s.hi - s.lo)))).toFixed(1) + "%";
      tick.title = "strained above local_z " + s.threshold.toFixed(2);
      bar.appendChild(tick);
    }
    const a = document.createElement("span"), z = document.createElement("span");
    a.textContent = s.z ? "local_z \u2212" + Z_RANGE + " better than natives" : s.lo.toFixed(1) + " favourable";
    z.textContent = s.z ? "+" + Z_RANGE + " strained" : "strained " + s.hi.toFixed(1) + " kcal/mol";
    // Grey is no value on the scale: atoms without an energy (ligands, and
    // the like).
    const grey = document.createElement("span");
    grey.className = "unscored";
    const greySwatch = document.createElement("span");
    greySwatch.className = "swatch";
    greySwatch.style.background = UNSCORED;
    grey.append(greySwatch, "no energy");
    grey.title = "atoms the programs give no energy (ligands, waters are hidden)";
    key.append(a, bar, z, grey);
    $("colour-note").textContent = s.z
      ? "Colours: local_z on one scale for every model; pale yellow is a native's typical residue, grey an atom without energy" +
        (s.threshold === null ? "." : ", the mark at " + s.threshold.toFixed(2) + " the natives' 95th percentile over " +
        data.window + " residues: redder residues are strained.")
      : "Colours: the running mean of the energy over " + data.window + " residues, from this model's lowest to its highest (these tables have no residue norms, residues.tsv, so no scale shared by models).";
    report.scale = s;
  }

  async function show3d(m) {
    const box = $("viewer");
    if (!data.viewer || typeof $3Dmol === "undefined" || !m.structure) {
      box.style.height = "auto";
      const none = document.createElement("div");
      none.id = "no-viewer";
      none.textContent = "No 3D view in this page";
      box.replaceChildren(none);
      return;
    }
    if (!report.viewer) report.viewer = $3Dmol.createViewer(box, { backgroundColor: "white", antialias: true });
    const v = report.viewer, s = report.scale;
    const text = await unpacked(m.structure);
    if (report.open !== m) return;  // another model was opened meanwhile
    v.clear();
    v.addModel(text, "pdb");
    // Each atom's B-factor is the number of its profile row, 1 for the first;
    // 0 for residues with no energy (water, ligands left out).
    const res = m.profile.rows;
    const colour = (report.colour = (atom) => {
      const r = res[atom.b - 1];
      return r === undefined ? UNSCORED : colourOf(s.value(r), s);
    });
    v.setStyle({}, { cartoon: { colorfunc: colour } });
    v.setStyle({ hetflag: true }, { stick: { colorfunc: colour, radius: 0.2 } });
    v.setStyle({ resn: ["HOH", "WAT"] }, {});
    // The canvas as large as its panel, and the model filling it: the
    // residues scored, not waters spread about it.
    v.resize();
    const scored = { predicate: (atom) => atom.b > 0 };
    const shown = v.selectedAtoms(scored).length ? scored : {};
    v.zoomTo(shown);
    // zoomTo leaves room to turn the model in; then the model, as it lies,
    // is brought to fill nine tenths of the panel's width or height.
    const at = v.modelToScreen(v.selectedAtoms(shown).map((a) => ({ x: a.x, y: a.y, z: a.z })));
    const span = (k) => Math.max(...at.map((p) => p[k])) - Math.min(...at.map((p) => p[k]));
    const fill = 0.9 * Math.min(box.clientWidth / (span("x") || 1), box.clientHeight / (span("y") || 1));
    if (isFinite(fill) && fill > 1) v.zoom(fill, 0);
    v.render();
    report.focus = null;
  }

  // A residue chosen, in the list or on the profile: marked in both, and
  // the 3D view centred on it.
  function focusResidue(k) {
    const m = report.open;
    if (!m || !m.profile) return;
    const r = m.profile.rows[k];
    for (const b of document.querySelectorAll("#strained-list button")) b.classList.toggle("current", +b.dataset.residue === k);
    for (const c of document.querySelectorAll("#profile-panel [data-residue]")) c.classList.toggle("current", +c.dataset.residue === k);
    report.focus = k;
    const v = report.viewer;
    if (!v) return;
    const sel = { predicate: (atom) => atom.b === k + 1 };
    v.removeAllLabels();
    v.setStyle({}, { cartoon: { colorfunc: report.colour } });
    v.setStyle({ hetflag: true }, { stick: { colorfunc: report.colour, radius: 0.2 } });
    v.setStyle({ resn: ["HOH", "WAT"] }, {});
    v.addStyle(sel, { stick: { colorfunc: report.colour, radius: 0.35 } });
    v.addLabel(r.name + " " + r.number + r.icode + " " + shownValue(r, report.scale), { backgroundColor: "#333", fontColor: "#fff", fontSize: 12 }, sel);
    // The residue in the middle, with its surroundings in view.
    v.center(sel, 0);
    v.zoomTo({ within: { distance: 9, sel } }, 0);
    v.render();
  }

  async function openModel(i) {
    const m = models[i];
    report.open = m;
    report.ready = false;
    for (const tr of rows) tr.classList.toggle("open", tr === rows[i]);
    $("model").hidden = false;
    $("model-title").textContent = m.label;
    $("model-title").title = m.path;
    $("model-path").textContent = m.path;
    const split = m.split || [];
    $("model-split").hidden = split.length === 0;
    $("model-split").textContent = "Residues whose atoms come in several pieces in the file (records out of order): " +
      split.map(([name, pieces]) => name + " (" + pieces + " pieces)").join(", ") +
      ". The scores take each piece as a residue of its own, as the file's order has it, so the profile and the strained list show these residues more than once.";
    const part = (p) => (m[p] ? p + " " + (m[p].ok ? fmt(m[p].total, 3) + " kcal/mol over " + m[p].Nres + " residues, z " + fmt(m[p].z, 2) : "failed: " + m[p].error) : "");
    const confidence = !data.confidence ? "" : m.confidence !== null && m.confidence !== undefined
      ? "mean pLDDT " + fmt(m.confidence, 1) + (m.calQVSCB4 && m.calQVSCB4.ok ? ", calQVSCB4 zconf " + fmt(m.calQVSCB4.zconf, 2) : "")
      : m.confidenceNote;
    $("model-summary").textContent = [part("calQVSCB4"), part("calQV"), confidence].filter(Boolean).join("; ");
    if (!m.profile) {
      $("natives-panel").replaceChildren();
      $("profile-panel").replaceChildren(note("No profile: " + (m.error || "the structure was not scored")));
      $("strained-list").replaceChildren();
      report.ready = true;
      return;
    }
    const [natives, profile] = await Promise.all([nativesPanel(m), profilePanel(m)]);
    if (report.open !== m) return;  // another model was opened meanwhile
    $("natives-panel").replaceChildren(natives);
    $("profile-panel").replaceChildren(profile);
    strainedList(m);
    await show3d(m);
    if (report.open === m) report.ready = true;
  }
  report.openModel = openModel;
  report.focusResidue = focusResidue;
  window.addEventListener("resize", () => {
    if (report.viewer) { report.viewer.resize(); report.viewer.render(); }
  });
  const firstShown = [...tbody.rows].map((tr) => +tr.dataset.index);
  const first = firstShown.find((i) => models[i].profile);
  if (first !== undefined) openModel(first);
  else report.ready = true;
})();
