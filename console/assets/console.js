// The console page: the site's boards, one board's view, alarms, line,
// diagnostic lines, set-points and trends. Every text from the board or the
// site files goes into the page as text (textContent), never as markup.
"use strict";

const SPANS = [["1 h", 3600], ["1 day", 86400], ["1 week", 7 * 86400]];
const CHANGED_MS = 4000;
const COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf", "#8c564b",
                 "#e377c2"];

// An element with attributes and children; strings become text nodes.
function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (key === "class") node.className = value;
    else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
    else node.setAttribute(key, value);
  }
  for (const child of children) {
    if (child === null || child === undefined) continue;
    node.append(typeof child === "string" || typeof child === "number" ? String(child) : child);
  }
  return node;
}

function pad(n) { return String(n).padStart(2, "0"); }

function timeText(seconds) {
  if (!seconds) return "—";
  const d = new Date(seconds * 1000);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ` +
         `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
}

function valueText(value) {
  if (value === null || value === undefined) return "—";
  if (typeof value === "number") return String(Number(value.toPrecision(12)));
  return String(value);
}

async function getJson(url) {
  const response = await fetch(url, { credentials: "same-origin" });
  if (response.status === 401) { location.href = "/login"; throw new Error("signed out"); }
  const body = await response.json();
  if (!response.ok) throw new Error(body.error || response.statusText);
  return body;
}

function setLive(text) { document.getElementById("live").textContent = text; }

function listen(url, event, apply) {
  const source = new EventSource(url);
  source.addEventListener(event, (e) => {
    apply(JSON.parse(e.data));
    setLive("live · " + timeText(Math.floor(Date.now() / 1000)));
  });
  source.onopen = () => setLive("live");
  source.onerror = () => setLive("reconnecting…");
  return source;
}

// ---- site page ----

function siteRow(board) {
  return el("tr", { "data-board": board.dataId },
    el("td", {}, board.line),
    el("td", { class: "num" }, board.unit),
    el("td", { class: "num" }, el("a", { href: "/boards/" + board.dataId }, String(board.dataId))),
    el("td", { class: board.online ? "online" : "offline" }, board.online ? "online" : "offline"),
    el("td", {}, timeText(board.lastRoundAt)),
    el("td", { class: "num" }, board.completed),
    el("td", { class: "num" }, board.failed),
    el("td", { class: "num" + (board.alarmsActive ? " alarm" : "") }, board.alarmsActive));
}

async function sitePage(main) {
  const site = await getJson("/api/boards");
  const body = el("tbody", { id: "boards" });
  const render = (boards) => body.replaceChildren(...boards.map(siteRow));
  render(site.boards);
  main.replaceChildren(el("h1", {}, "Site"), el("section", {}, el("table", { id: "site" },
    el("thead", {}, el("tr", {}, ...["Line", "Unit", "Data id", "State", "Last round",
      "Completed", "Failed", "Alarms"].map((t) => el("th", {}, t)))), body)));
  listen("/api/events", "boards", render);
}

// ---- board page ----

const UNIT = /^新风设备([1-5])(.+)$/;
const METER = /^电表([1-3])(.+)$/;

// Splits the view into the board's own groups: general and site block,
// alarm flags, the five fresh-air units, the three meters and the settings.
function groups(view, settingLabels) {
  const out = { general: [], flags: [], units: new Map(), meters: new Map(), settings: [] };
  const flags = view.AlertArray && typeof view.AlertArray === "object" ? view.AlertArray : {};
  for (const [label, value] of Object.entries(view)) {
    if (label === "AlertArray" || label === "更新时间") continue;
    let m;
    if ((m = UNIT.exec(label)) && !(label in flags)) {
      if (!out.units.has(m[2])) out.units.set(m[2], {});
      out.units.get(m[2])[m[1]] = label;
    } else if ((m = METER.exec(label))) {
      if (!out.meters.has(m[2])) out.meters.set(m[2], {});
      out.meters.get(m[2])[m[1]] = label;
    } else if (settingLabels.has(label)) {
      out.settings.push(label);
    } else if (label in flags) {
      out.flags.push(label);
    } else {
      out.general.push(label);
    }
  }
  return out;
}

class BoardPage {
  constructor(main, dataId) {
    this.main = main;
    this.dataId = dataId;
    this.cells = new Map();   // label to its value cells
    this.values = new Map();  // label to the value last shown
    this.layout = "";
  }

  async start() {
    const board = await getJson(`/api/boards/${this.dataId}`);
    this.render(board);
    listen(`/api/events?board=${this.dataId}`, "board", (b) => this.render(b));
  }

  valueCell(label) {
    const cell = el("td", { class: "value", "data-label": label });
    if (!this.cells.has(label)) this.cells.set(label, []);
    this.cells.get(label).push(cell);
    return cell;
  }

  listTable(labels) {
    return el("table", {}, el("tbody", {}, ...labels.map((label) =>
      el("tr", {}, el("th", {}, label), this.valueCell(label)))));
  }

  sideBySide(rows, count, name) {
    const head = el("tr", {}, el("th", {}, ""));
    for (let i = 1; i <= count; ++i) head.append(el("th", {}, name + i));
    const body = el("tbody");
    for (const [suffix, labels] of rows) {
      const row = el("tr", {}, el("th", {}, suffix));
      for (let i = 1; i <= count; ++i) {
        row.append(labels[i] ? this.valueCell(labels[i]) : el("td"));
      }
      body.append(row);
    }
    return el("table", {}, el("thead", {}, head), body);
  }

  // Builds the sections once per layout; later views only refresh values.
  build(board) {
    const view = board.view && typeof board.view === "object" ? board.view : {};
    const g = groups(view, new Set(board.setpoints.map((s) => s.label)));
    this.cells.clear();
    this.values.clear();
    this.header = el("section", { id: "board-head" });
    this.alarmBody = el("tbody", { id: "alarms" });
    this.statsBody = el("tbody", { id: "stats" });
    this.diag = el("pre", { class: "diag", id: "diag" });
    const trend = new TrendPanel(this.dataId, board);
    this.main.replaceChildren(
      el("h1", {}, `Board ${board.dataId}`),
      this.header,
      el("div", { class: "grid" },
        el("section", { id: "group-general" }, el("h2", {}, "总体与现场"), this.listTable(g.general)),
        el("section", { id: "group-flags" }, el("h2", {}, "告警标志"), this.listTable(g.flags))),
      el("section", { id: "group-alarms" }, el("h2", {}, "Alarms"),
        el("table", {}, el("thead", {}, el("tr", {}, ...["Label", "Id", "Level", "State",
          "Value", "Message", "Raised", "Cleared"].map((t) => el("th", {}, t)))), this.alarmBody)),
      el("section", { id: "group-units" }, el("h2", {}, "新风设备"), this.sideBySide(g.units, 5, "新风设备")),
      el("section", { id: "group-meters" }, el("h2", {}, "电表"), this.sideBySide(g.meters, 3, "电表")),
      el("div", { class: "grid" },
        new SetpointPanel(this.dataId, board, g.settings, (label) => this.valueCell(label)).node,
        el("section", { id: "group-line" }, el("h2", {}, "Line"), el("table", {}, this.statsBody)),
        el("section", { id: "group-diag" }, el("h2", {}, "Diagnostic lines"), this.diag)),
      trend.node);
  }

  render(board) {
    const layout = JSON.stringify([Object.keys(board.view || {}), board.setpoints]);
    if (layout !== this.layout) {
      this.layout = layout;
      this.build(board);
    }
    const view = board.view || {};
    this.header.replaceChildren(
      el("span", { class: board.online ? "online" : "offline" }, board.online ? "online" : "offline"),
      ` · ${board.line} · unit ${board.unit} · data id ${board.dataId} · view of `,
      el("span", { id: "view-time" }, valueText(view["更新时间"])),
      ` · last round ${timeText(board.lastRoundAt)}`);
    const now = Date.now();
    for (const [label, cells] of this.cells) {
      const value = view[label];
      const text = valueText(value);
      const before = this.values.get(label);
      this.values.set(label, text);
      for (const cell of cells) {
        cell.textContent = text;
        cell.classList.toggle("num", typeof value === "number");
        cell.classList.toggle("alarm", value === "告警");
        if (before !== undefined && before !== text) {
          cell.classList.add("changed");
          cell.dataset.changedAt = now;
          setTimeout(() => {
            if (Number(cell.dataset.changedAt) === now) cell.classList.remove("changed");
          }, CHANGED_MS);
        }
      }
    }
    const alarms = [...board.alarms].sort((a, b) => (b.active - a.active) || (b.raisedAt - a.raisedAt));
    this.alarmBody.replaceChildren(...alarms.map((a) => el("tr", { class: a.active ? "standing" : "", "data-alarm": a.id },
      el("td", {}, a.label), el("td", {}, a.id), el("td", { class: "num" }, a.level),
      el("td", { class: a.active ? "alarm" : "normal" }, a.active ? "raised" : a.raisedAt ? "cleared" : "normal"),
      el("td", {}, a.value), el("td", {}, a.message),
      el("td", { class: "raised-at" }, timeText(a.raisedAt)), el("td", { class: "cleared-at" }, timeText(a.clearedAt)))));
    const s = board.stats;
    const errors = Object.entries(s.errorsByKind).map(([k, n]) => `${k} ${n}`).join(", ") || "none";
    this.statsBody.replaceChildren(...[["Rounds completed", s.completed], ["Rounds failed", s.failed],
      ["Errors by kind", errors], ["Last round", `${(s.lastRoundSeconds * 1000).toFixed(1)} ms`],
      ["Line utilisation", `${(s.utilisation * 100).toFixed(1)} %`], ["Last error", s.lastError || "—"]]
      .map(([k, v]) => el("tr", {}, el("th", {}, k), el("td", {}, String(v)))));
    this.diag.textContent = board.diag.map((d) => `${timeText(d.at)}  ${d.text}`).join("\n");
    this.diag.scrollTop = this.diag.scrollHeight;
  }
}

class SetpointPanel {
  constructor(dataId, board, labels, valueCell) {
    const offers = new Map(board.setpoints.map((s) => [s.label, s]));
    const rows = labels.map((label) => {
      const offer = offers.get(label);
      const input = offer.choices
        ? el("select", { "data-setpoint": label }, ...offer.choices.map((c) => el("option", { value: c }, c)))
        : el("input", { type: "number", min: offer.min, max: offer.max, step: offer.step, "data-setpoint": label });
      const result = el("span", { class: "result", "data-result": label });
      const button = el("button", { type: "submit" }, "Set");
      if (!board.writesAllowed) { input.disabled = true; button.disabled = true; }
      const form = el("form", { onsubmit: (e) => { e.preventDefault(); this.send(dataId, label, input, result); } },
                      input, " ", button, " ", result);
      const range = offer.choices ? offer.choices.join(" / ") : `${offer.min} … ${offer.max}`;
      return el("tr", {}, el("th", {}, label), valueCell(label),
                el("td", { class: "muted" }, range), el("td", {}, form));
    });
    this.node = el("section", { id: "group-settings" }, el("h2", {}, "设置"),
      board.writesAllowed ? null : el("p", { class: "muted" }, "Writes are off (the host runs without --allow-writes)."),
      el("table", {}, el("tbody", {}, ...rows)));
  }

  async send(dataId, label, input, result) {
    result.textContent = "sending…";
    try {
      const response = await fetch(`/api/boards/${dataId}/setpoints`, {
        method: "POST", credentials: "same-origin",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ label, value: input.tagName === "SELECT" ? input.value : Number(input.value) }) });
      const body = await response.json();
      if (response.status === 202) result.textContent = "queued";
      else if (!response.ok && body.error && body.result === undefined) result.textContent = body.error;
      else result.textContent = (body.acknowledged ? "acknowledged" : `not acknowledged (${body.result})`) +
        (body.readBack !== null && body.readBack !== undefined ? `, read back ${valueText(body.readBack)}` : "") +
        (body.error ? `: ${body.error}` : "");
    } catch (e) {
      result.textContent = String(e.message || e);
    }
  }
}

class TrendPanel {
  constructor(dataId, board) {
    this.dataId = dataId;
    const view = board.view && typeof board.view === "object" ? board.view : {};
    const numeric = Object.keys(view).filter((k) => typeof view[k] === "number");
    this.select = el("select", { multiple: "", id: "trend-labels" },
      ...numeric.map((label) => el("option", { value: label }, label)));
    if (this.select.options.length) this.select.options[numeric.indexOf("室外温度") >= 0 ? numeric.indexOf("室外温度") : 0].selected = true;
    this.from = el("input", { type: "datetime-local", id: "trend-from", step: 1 });
    this.to = el("input", { type: "datetime-local", id: "trend-to", step: 1 });
    this.status = el("span", { id: "trend-status", class: "muted" });
    this.canvas = el("canvas", { id: "trend-chart" });
    const spanButtons = SPANS.map(([name, seconds]) => el("button", { type: "button", "data-span": seconds,
      onclick: () => { const to = Math.floor(Date.now() / 1000); this.draw(to - seconds, to); } }, name));
    const custom = el("button", { type: "button", id: "trend-draw", onclick: () => {
      const from = Date.parse(this.from.value) / 1000, to = Date.parse(this.to.value) / 1000;
      if (Number.isFinite(from) && Number.isFinite(to)) this.draw(Math.floor(from), Math.floor(to));
      else this.status.textContent = "give both times";
    } }, "From–to");
    this.node = el("section", { id: "group-trends" }, el("h2", {}, "Trends"),
      board.history ? el("div", { class: "trend-controls" }, this.select, ...spanButtons, this.from,
        this.to, custom, this.status) : el("p", { class: "muted" }, "No history: the host runs without --history."),
      el("div", { class: "chart-box" }, this.canvas));
  }

  async draw(from, to) {
    const labels = [...this.select.selectedOptions].map((o) => o.value);
    if (!labels.length) { this.status.textContent = "choose a signal"; return; }
    const started = performance.now();
    this.status.textContent = "loading…";
    let answer;
    try {
      const query = new URLSearchParams({ from, to, labels: labels.join(",") });
      answer = await getJson(`/api/boards/${this.dataId}/history?${query}`);
    } catch (e) {
      this.status.textContent = String(e.message || e);
      return;
    }
    const datasets = [];
    answer.series.forEach((series, i) => {
      const colour = COLOURS[i % COLOURS.length];
      const at = (k) => series.points.map((p) => ({ x: p[0] * 1000, y: p[k] }));
      datasets.push({ label: `${series.label} max`, data: at(3), borderWidth: 0, pointRadius: 0, fill: false, hidden: false, isBand: true });
      datasets.push({ label: `${series.label} min`, data: at(2), borderWidth: 0, pointRadius: 0, fill: "-1", backgroundColor: colour + "33", isBand: true });
      datasets.push({ label: series.label, data: at(1), borderColor: colour, backgroundColor: colour, borderWidth: 1.5, pointRadius: 0, fill: false });
    });
    if (this.chart) this.chart.destroy();
    this.chart = new Chart(this.canvas, {
      type: "line",
      data: { datasets },
      options: {
        animation: false, parsing: false, normalized: true, maintainAspectRatio: false,
        interaction: { mode: "nearest", intersect: false },
        scales: { x: { type: "linear", min: from * 1000, max: to * 1000,
                       ticks: { maxTicksLimit: 8, callback: (v) => timeText(Math.floor(v / 1000)) } } },
        plugins: { legend: { labels: { filter: (item, data) => !data.datasets[item.datasetIndex].isBand } },
                   tooltip: { callbacks: { title: (items) => items.length ? timeText(Math.floor(items[0].parsed.x / 1000)) : "" } } },
      },
    });
    const ms = performance.now() - started;
    const points = answer.series.reduce((n, s) => n + s.points.length, 0);
    this.status.textContent = `${answer.records} rounds, ${points} points, drawn in ${ms.toFixed(0)} ms`;
    this.status.dataset.records = answer.records;
    this.status.dataset.points = points;
    this.status.dataset.drawnMs = ms.toFixed(1);
  }
}

async function start() {
  const main = document.getElementById("main");
  const board = /^\/boards\/(\d+)$/.exec(location.pathname);
  try {
    if (board) await new BoardPage(main, board[1]).start();
    else await sitePage(main);
  } catch (e) {
    main.replaceChildren(el("p", { class: "alarm" }, String(e.message || e)));
  }
}

start();
