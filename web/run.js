// The Run tab: the program of the last assembly run by the machine in a
// worker of its own, its screen and keyboard, the PC's line marked in the
// editor, breakpoints in the editor's gutter, and the machine's state.
import { RangeSet, StateEffect, StateField } from "@codemirror/state";
import { EditorView, GutterMarker, gutter, keymap } from "@codemirror/view";
import { lineMark } from "./line-mark.js";
import { drawScreen, keyCode } from "./screen.js";
import { setUpTest } from "./test-pane.js";

// How often the state's tables are redrawn while the machine runs; the
// screen is drawn at every frame the worker sends.
const STATE_EVERY_MS = 100;
// Names of RAM words that every program has.
const PREDEFINED = ["SP", "LCL", "ARG", "THIS", "THAT"];

const $ = (id) => document.getElementById(id);

// --- The editor: breakpoints and the PC's line ------------------------------

// A breakpoint remembers its line's text: it is kept while the source
// changes around it and dropped when its own line changes.
class BreakpointMarker extends GutterMarker {
  constructor(text) { super(); this.text = text; }
  eq(other) { return other.text === this.text; }
  toDOM() {
    const dot = document.createElement("span");
    dot.className = "cm-breakpoint";
    dot.textContent = "●";
    return dot;
  }
}

// The gutter's width, as wide as a breakpoint's dot.
class GutterSpacer extends GutterMarker {
  toDOM() { return document.createTextNode("●"); }
}

const toggleBreakpoint = StateEffect.define({ map: (value, mapping) => ({ ...value, at: mapping.mapPos(value.at) }) });

const breakpoints = StateField.define({
  create: () => RangeSet.empty,
  update(set, transaction) {
    set = set.map(transaction.changes);
    if (transaction.docChanged) {
      const doc = transaction.state.doc;
      set = set.update({ filter: (from, to, marker) => doc.lineAt(from).text === marker.text });
    }
    for (const effect of transaction.effects) {
      if (!effect.is(toggleBreakpoint)) continue;
      const line = transaction.state.doc.lineAt(effect.value.at);
      let had = false;
      set.between(line.from, line.from, () => { had = true; });
      set = had ? set.update({ filter: (from) => from !== line.from })
        : set.update({ add: [new BreakpointMarker(line.text).range(line.from)] });
    }
    return set;
  },
});

const pcMark = lineMark({ class: "cm-pc-line", attributes: { "aria-current": "step" } });

function toggleAt(view, at) {
  view.dispatch({ effects: toggleBreakpoint.of({ at }) });
  return true;
}

const breakpointGutter = gutter({
  class: "cm-breakpoints",
  markers: (view) => view.state.field(breakpoints),
  initialSpacer: () => new GutterSpacer(),
  domEventHandlers: {
    mousedown: (view, line) => toggleAt(view, line.from),
  },
});

// The editor's part: the gutter, the mark, and F9 for a breakpoint on
// the cursor's line, as a keyboard reaches it.
export function runExtensions() {
  return [
    breakpoints, pcMark.field, breakpointGutter,
    keymap.of([{ key: "F9", run: (view) => toggleAt(view, view.state.selection.main.head) }]),
    EditorView.updateListener.of((update) => {
      if (update.startState.field(breakpoints) !== update.state.field(breakpoints)) run.breakpointsChanged();
      if (update.selectionSet || update.docChanged) run.cursorMoved(update.state);
    }),
  ];
}

// The symbol the cursor is in or beside, or null.
function nameAt(state) {
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  const column = head - line.from;
  const symbol = /[A-Za-z_.$:][A-Za-z0-9_.$:]*/g;
  for (const match of line.text.matchAll(symbol)) {
    if (match.index <= column && column <= match.index + match[0].length) {
      const before = line.text.slice(0, match.index);
      return before.includes("//") ? null : match[0];
    }
  }
  return null;
}

// The lines of the editor that hold a breakpoint.
function breakpointLines(view) {
  const lines = [];
  const set = view.state.field(breakpoints);
  for (let cursor = set.iter(); cursor.value !== null; cursor.next()) lines.push(view.state.doc.lineAt(cursor.from).number);
  return lines;
}

// --- The machine's worker ---------------------------------------------------

const run = {
  hooks: null,
  worker: null,
  loaded: null,        // the program in the machine: its object code, lines and symbols
  latest: null,        // the last program assembled
  state: null,
  drawnStateAt: 0,
  screen: null,
  screenDrawn: true,
  breakpointsChanged() {
    if (run.loaded !== null) send({ kind: "breakpoints", pcs: breakpointAddresses() });
  },
  // The RAM word that the name under the cursor names, shown while the
  // machine has a program.
  peeked: null,
  cursorMoved(state) {
    const name = nameAt(state);
    const address = name === null ? null : resolveAddress(name);
    const peek = address === null ? null : { name, address };
    if (peek?.address === run.peeked?.address && peek?.name === run.peeked?.name) return;
    run.peeked = peek;
    if (run.loaded !== null) send({ kind: "peek", address: peek?.address ?? null });
    if (peek === null) $("machine-word").textContent = "";
  },
};

function send(message) {
  startMachine();
  run.worker.postMessage({ machine: message });
}

// The word a breakpoint on a line stops at: the line's first word, or for
// a line without one (a label, a comment) the next word after it.
function addressOfLine(line) {
  const lines = run.loaded.wordLines;
  let low = 0, high = lines.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (lines[middle] < line) low = middle + 1;
    else high = middle;
  }
  return low < lines.length ? low : null;
}

// The breakpoints' words; one on a line with no word at or after it is
// said to stop nothing, as the machine would run past it unasked.
function breakpointAddresses() {
  const lines = breakpointLines(run.hooks.editor());
  const pcs = lines.map(addressOfLine);
  const idle = lines.filter((_, i) => pcs[i] === null);
  const note = idle.length === 0 ? ""
    : `The breakpoint${idle.length > 1 ? "s" : ""} on line${idle.length > 1 ? "s" : ""} ${idle.join(", ")} ` +
      `stop${idle.length > 1 ? "" : "s"} nothing: no instruction comes at or after ${idle.length > 1 ? "them" : "it"}.`;
  if ($("machine-breakpoint-note").textContent !== note) $("machine-breakpoint-note").textContent = note;
  return pcs.filter((pc) => pc !== null);
}

// The program of the last assembly that gave object code, put into the
// machine from its start.
function loadLatest() {
  if (run.latest === null) return false;
  run.loaded = run.latest;
  run.loaded.variables = run.loaded.symbols.filter((s) => s.kind === "variable").sort((a, b) => a.value - b.value);
  send({
    kind: "load", words: run.loaded.hack, breakpoints: breakpointAddresses(),
    variables: run.loaded.variables.map((s) => s.value),
  });
  send({ kind: "peek", address: run.peeked?.address ?? null });
  // What was typed before the machine had a program.
  send({ kind: "show", address: resolveAddress($("ram-address").value.trim()) });
  send({ kind: "watch", address: resolveAddress($("machine-watch").value.trim()) });
  return true;
}

function answered(state) {
  run.state = state;
  run.screen = state.screen;
  run.screenDrawn = false;
  const now = performance.now();
  if (!state.running || now - run.drawnStateAt >= STATE_EVERY_MS) {
    run.drawnStateAt = now;
    showState(state);
  }
}

function drawFrame() {
  if (!run.screenDrawn && run.screen !== null) {
    drawScreen($("screen"), run.screen);
    run.screenDrawn = true;
  }
  requestAnimationFrame(drawFrame);
}

// --- The state --------------------------------------------------------------

function hex(word) {
  return `0x${word.toString(16).toUpperCase().padStart(4, "0")}`;
}

function binary(word) {
  return word.toString(2).padStart(16, "0");
}

function signed(word) {
  return word >= 0x8000 ? word - 0x10000 : word;
}

// The names of a RAM word: a variable of the map, a predefined name.
function namesOf(address) {
  const names = [];
  if (address < PREDEFINED.length) names.push(PREDEFINED[address]);
  if (address < 16) names.push(`R${address}`);
  if (address === 16384) names.push("SCREEN");
  if (address === 24576) names.push("KBD");
  for (const symbol of run.loaded?.symbols ?? []) {
    if (symbol.kind === "variable" && symbol.value === address) names.push(symbol.name);
  }
  return names.join(" ");
}

function cell(row, text, header) {
  const element = document.createElement(header ? "th" : "td");
  if (header) element.scope = "row";
  element.textContent = text;
  row.append(element);
}

function wordRow(address, word) {
  const row = document.createElement("tr");
  cell(row, String(address), true);
  cell(row, namesOf(address));
  cell(row, String(signed(word)));
  cell(row, hex(word));
  cell(row, binary(word));
  return row;
}

function groupRow(text) {
  const row = document.createElement("tr");
  const head = document.createElement("th");
  head.scope = "rowgroup";
  head.colSpan = 5;
  head.className = "ram-group";
  head.textContent = text;
  row.append(head);
  return row;
}

function showRegisters(state) {
  const line = run.loaded?.wordLines[state.pc];
  const registers = [
    ["PC", `${state.pc}${line ? ` (line ${line})` : ""}`],
    ["A", `${signed(state.a)}  ${hex(state.a)}  ${binary(state.a)}`],
    ["D", `${signed(state.d)}  ${hex(state.d)}  ${binary(state.d)}`],
    ["Time", `${state.time.toLocaleString("en")} instructions`],
    ["Keyboard", String(state.keyboard)],
  ];
  $("registers").replaceChildren(...registers.flatMap(([name, value]) => {
    const term = document.createElement("dt");
    term.textContent = name;
    const description = document.createElement("dd");
    description.textContent = value;
    description.id = `register-${name.toLowerCase()}`;
    return [term, description];
  }));
}

function showRam(state) {
  const body = $("ram-words");
  const rows = [groupRow("RAM 0-15")];
  state.low.forEach((word, address) => rows.push(wordRow(address, word)));
  if (state.variables.length) rows.push(groupRow("The program's variables"));
  state.variables.forEach((word, i) => rows.push(wordRow(run.loaded.variables[i].value, word)));
  // Each word once: a pointer near another's (all of them 0 before a
  // program sets them) shows only the words not shown yet.
  const shown = new Set(state.low.map((_, address) => address));
  for (const symbol of run.loaded?.variables ?? []) shown.add(symbol.value);
  for (const window of state.windows) {
    const title = window.name === "typed" ? `RAM around ${window.pointer}` : `RAM around ${window.name} = ${window.pointer}`;
    const fresh = window.words.map((word, i) => [window.from + i, word]).filter(([address]) => !shown.has(address));
    rows.push(groupRow(fresh.length ? title : `${title}: shown above`));
    for (const [address, word] of fresh) {
      shown.add(address);
      rows.push(wordRow(address, word));
    }
  }
  body.replaceChildren(...rows);
}

function stopText(state) {
  const line = run.loaded?.wordLines[state.pc];
  const at = `PC ${state.pc}${line ? `, line ${line}` : ""}`;
  if (state.running) return `Running: ${Math.round(state.speed / 1e6)} million instructions a second`;
  if (state.stop === "breakpoint") return `Stopped at a breakpoint: ${at}`;
  if (state.stop === "watch") return `Stopped: the watched word changed, ${at}`;
  if (state.stop === "paused") return `Paused at ${at}`;
  if (state.stop === "step") return `Stepped to ${at}`;
  if (state.stop === "stepped over") return `Stepped over to ${at}`;
  return `Ready at ${at}`;
}

function showPeek(state) {
  if (state.peek === null || run.peeked === null || state.peek.address !== run.peeked.address) return;
  const word = state.peek.word;
  $("machine-word").textContent = `${run.peeked.name}: RAM ${state.peek.address} = ${signed(word)}  ${hex(word)}  ${binary(word)}`;
}

function showState(state) {
  showPeek(state);
  showRegisters(state);
  showRam(state);
  const status = stopText(state);
  if ($("machine-status").textContent !== status) $("machine-status").textContent = status;
  $("machine-speed").textContent = state.speed > 0 ? String(Math.round(state.speed)) : "";
  markPc(state);
}

function markPc(state) {
  const view = run.hooks.editor();
  // A machine that has not run marks nothing: the source is being written.
  const started = state.time > 0 || state.running || state.stop !== "";
  const line = started ? run.loaded?.wordLines[state.pc] ?? null : null;
  view.dispatch({ effects: pcMark.effects(view, line, !state.running && state.stop !== "") });
}

// --- The controls -----------------------------------------------------------

function ensureLoaded() {
  return run.loaded !== null || loadLatest();
}

function setUpControls() {
  $("machine-run").addEventListener("click", () => { if (ensureLoaded()) send({ kind: "run", rate: Number($("machine-rate").value) }); });
  $("machine-pause").addEventListener("click", () => send({ kind: "pause" }));
  $("machine-step").addEventListener("click", () => { if (ensureLoaded()) send({ kind: "step", count: 1 }); });
  $("machine-step-over").addEventListener("click", () => { if (ensureLoaded()) send({ kind: "stepOver" }); });
  $("machine-reset").addEventListener("click", () => loadLatest());
  $("machine-breakpoint").addEventListener("click", () => {
    const view = run.hooks.editor();
    toggleAt(view, view.state.selection.main.head);
  });
  $("ram-address").addEventListener("change", () => {
    const text = $("ram-address").value.trim();
    const address = resolveAddress(text);
    $("ram-address").setAttribute("aria-invalid", String(text !== "" && address === null));
    if (run.loaded !== null) send({ kind: "show", address });
  });
  $("machine-watch").addEventListener("change", () => {
    const text = $("machine-watch").value.trim();
    const address = resolveAddress(text);
    $("machine-watch").setAttribute("aria-invalid", String(text !== "" && address === null));
    if (run.loaded !== null) send({ kind: "watch", address });
  });
}

// An address as typed: a number, or a name of RAM (a variable of the map,
// a predefined name).
function resolveAddress(text) {
  if (text === "") return null;
  if (/^\d+$/.test(text)) return Number(text) <= 24576 ? Number(text) : null;
  const fixed = { SP: 0, LCL: 1, ARG: 2, THIS: 3, THAT: 4, SCREEN: 16384, KBD: 24576 };
  if (Object.hasOwn(fixed, text)) return fixed[text];
  if (/^R([0-9]|1[0-5])$/.test(text)) return Number(text.slice(1));
  const symbol = (run.loaded ?? run.latest)?.symbols.find((s) => s.kind === "variable" && s.name === text);
  return symbol ? symbol.value : null;
}

// While the screen has focus, a key's Hack code is the keyboard's word; a
// key that has none (Tab among them) goes on to the page.
function setUpKeyboard() {
  const screen = $("screen");
  // The keys held, by the key on the keyboard: one released gives the
  // word back to the last one still held, or 0.
  const held = new Map();
  const tell = () => { if (run.loaded !== null) send({ kind: "key", code: [...held.values()].at(-1) ?? 0 }); };
  screen.addEventListener("keydown", (event) => {
    const code = keyCode(event);
    if (code === 0) return;
    event.preventDefault();
    held.delete(event.code);
    held.set(event.code, code);
    tell();
  });
  screen.addEventListener("keyup", (event) => {
    if (!held.delete(event.code)) return;
    event.preventDefault();
    tell();
  });
  screen.addEventListener("blur", () => {
    held.clear();
    tell();
  });
}

// The page calls this after each assembly that gave object code. The
// machine keeps the program it has until Reset, unless it has not run.
export function runProgramChanged(good) {
  run.latest = { hack: good.hack, wordLines: good.wordLines, symbols: good.symbols };
  if (run.worker === null) return;
  if (run.state === null || (run.state.time === 0 && !run.state.running)) {
    loadLatest();
  } else if (run.latest.hack === run.loaded?.hack) {
    // The same words from other lines (a comment added): the machine goes
    // on, its lines and names are the new source's.
    run.loaded = { ...run.latest, variables: run.loaded.variables };
    run.breakpointsChanged();
    showState(run.state);
  } else {
    $("machine-note").textContent = "The source has changed: Reset runs the new program.";
  }
}

// The machine's worker starts when the Run tab is first shown: a page
// used only to assemble runs no second module.
function startMachine() {
  if (run.worker !== null) return;
  run.worker = run.hooks.newWorker();
  run.worker.onmessage = ({ data }) => {
    if (data.machine === undefined) return;
    if (data.machine.answer === "load") $("machine-note").textContent = "";
    answered(data.machine);
  };
  requestAnimationFrame(drawFrame);
  if (run.latest !== null) loadLatest();
}

export function setUpRun(hooks) {
  run.hooks = hooks;
  setUpControls();
  setUpKeyboard();
  setUpTest({
    newWorker: hooks.newWorker,
    source: () => hooks.editor().state.doc.toString(),
    sourceName: hooks.sourceName,
    lineText: (line) => {
      const doc = hooks.editor().state.doc;
      return line >= 1 && line <= doc.lines ? doc.line(line).text : null;
    },
    goToLine: (line) => {
      const view = hooks.editor();
      const at = view.state.doc.line(Math.min(Math.max(1, line), view.state.doc.lines)).from;
      view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
      view.focus();
    },
  });
  drawScreen($("screen"), new Uint16Array(8192));
  const panel = $("panel-run");
  new MutationObserver(() => { if (!panel.hidden) startMachine(); }).observe(panel, { attributes: true, attributeFilter: ["hidden"] });
}
