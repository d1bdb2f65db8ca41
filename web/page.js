// The page: the source in an editor, assembled in a worker after each
// pause in typing, with its problems, its object code line by line, and
// the listing, ROM budget, symbols and compare of the last run.
import { EditorState, StateEffect, StateField } from "@codemirror/state";
import {
  Decoration, EditorView, GutterMarker, MatchDecorator, ViewPlugin, WidgetType, drawSelection, gutter,
  highlightActiveLine, highlightActiveLineGutter, highlightSpecialChars, keymap, lineNumbers,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { lintKeymap, setDiagnostics } from "@codemirror/lint";
import { highlightSelectionMatches, searchKeymap } from "@codemirror/search";
import {
  DRAWN_PROBLEMS, decodeSource, differencePrefix, differingLines, keptWords, lengthDifference, listingLines,
  looksBinary, offsetOfByteColumn, shownMessage, wordsByLine,
} from "./lines.js";
import { runExtensions, runProgramChanged, setUpRun } from "./run.js";
import { setUpSteps, stepsExtensions, stepsSourceReplaced } from "./steps.js";

const PAUSE_MS = 150;
const STORAGE_KEY = "tolvar.source";
// A source larger than this is refused before it is tried: the worker
// needs many times its size, and the editor holds it too.
const MOST_BYTES = 16 * 1024 * 1024;
// Past this a source is not kept between visits: the browser's storage
// holds a few million characters for a page.
const MOST_KEPT = 2 * 1024 * 1024;
const SAMPLE = `// Adds 1 + 2 + ... + 100 into RAM[sum].
    @i
    M=1      // i = 1
    @sum
    M=0      // sum = 0
(LOOP)
    @i
    D=M
    @100
    D=D-A
    @END
    D;JGT    // if i > 100 goto END
    @i
    D=M
    @sum
    M=D+M    // sum += i
    @i
    M=M+1
    @LOOP
    0;JMP
(END)
    @END
    0;JMP
`;

const $ = (id) => document.getElementById(id);

// Classes on whole lines of a view, replaced all at once.
const setLineClasses = StateEffect.define();
const lineClasses = StateField.define({
  create: () => Decoration.none,
  update(decorations, transaction) {
    decorations = decorations.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (effect.is(setLineClasses)) decorations = lineDecorations(transaction.state, effect.value);
    }
    return decorations;
  },
  provide: (field) => EditorView.decorations.from(field),
});

function lineDecorations(state, classesByLine) {
  const ranges = [...classesByLine]
    .filter(([line]) => line >= 1 && line <= state.doc.lines)
    .sort(([a], [b]) => a - b)
    .map(([line, classes]) => Decoration.line({ class: classes }).range(state.doc.line(line).from));
  return Decoration.set(ranges);
}

// The assembler ends lines at line feeds only, so the editor does too. A
// CR before a feed is part of the line end and not shown; any other CR is
// inside its line for the assembler, and is marked where it stands.
class CarriageReturn extends WidgetType {
  constructor(lone) { super(); this.lone = lone; }
  eq(other) { return other.lone === this.lone; }
  toDOM() {
    const mark = document.createElement("span");
    if (this.lone) {
      mark.className = "cm-lone-cr";
      mark.textContent = "␍";
      mark.title = "a CR on its own: not a line end for the assembler";
    }
    return mark;
  }
}

const carriageReturns = new MatchDecorator({
  regexp: /\r/g,
  decoration: (match, view, position) => {
    const lone = view.state.doc.lineAt(position).to !== position + 1;
    return Decoration.replace({ widget: new CarriageReturn(lone) });
  },
});

const showCarriageReturns = ViewPlugin.fromClass(
  class {
    constructor(view) { this.decorations = carriageReturns.createDeco(view); }
    update(update) { this.decorations = carriageReturns.updateDeco(update, this.decorations); }
  },
  { decorations: (plugin) => plugin.decorations },
);

const NOT_CR = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f\u00ad\u061c\u200b\u200e\u200f\u2028\u2029\u202d\u202e\u2066\u2067\u2069\ufeff\ufff9-\ufffc]/g;

const viewTheme = EditorView.theme({
  "&": { backgroundColor: "var(--background)", color: "var(--text)", height: "100%", fontSize: "0.9rem" },
  ".cm-scroller": { fontFamily: 'ui-monospace, "DejaVu Sans Mono", monospace', lineHeight: "1.4" },
  ".cm-content": { caretColor: "var(--text)" },
  ".cm-gutters": { backgroundColor: "var(--panel)", color: "var(--muted)", borderRight: "1px solid var(--border)" },
  ".cm-activeLine": { backgroundColor: "var(--current)" },
  ".cm-activeLineGutter": { backgroundColor: "var(--current)" },
  "&.cm-focused": { outline: "3px solid var(--focus)", outlineOffset: "-1px" },
  "&.cm-focused .cm-cursor": { borderLeftColor: "var(--text)" },
  "&.cm-focused .cm-selectionBackground, .cm-selectionBackground": { backgroundColor: "color-mix(in srgb, var(--accent) 30%, transparent) !important" },
  ".cm-tooltip": { backgroundColor: "var(--panel)", color: "var(--text)", border: "1px solid var(--border)" },
  ".cm-diagnosticAction": { backgroundColor: "var(--accent)", color: "var(--background)" },
});

const baseExtensions = [
  EditorState.lineSeparator.of("\n"),
  highlightSpecialChars({ specialChars: NOT_CR }),
  showCarriageReturns,
  lineClasses,
  viewTheme,
];

// The source's extensions, kept to start a fresh history when a file is
// opened: an undo never brings back another file's text under this name.
function sourceExtensions(onChange) {
  return [
    ...baseExtensions,
    lineNumbers(), highlightActiveLineGutter(), highlightActiveLine(), history(), drawSelection(),
    highlightSelectionMatches(),
    keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, ...lintKeymap]),
    EditorView.contentAttributes.of({ "aria-label": "Source", tabindex: "0" }),
    runExtensions(),
    stepsExtensions(),
    EditorView.updateListener.of((update) => {
      if (update.docChanged) onChange(update);
      if (update.selectionSet || update.docChanged) showLine(currentLine());
    }),
  ];
}

// The ROM address of each line that has a word, beside the object code.
const wordsShown = StateEffect.define();
class AddressMarker extends GutterMarker {
  constructor(address) { super(); this.address = address; }
  eq(other) { return other.address === this.address; }
  toDOM() { return document.createTextNode(String(this.address)); }
}

const addressGutter = gutter({
  class: "cm-addresses",
  lineMarker(view, block) {
    const found = page.words.get(view.state.doc.lineAt(block.from).number);
    return found ? new AddressMarker(found.address) : null;
  },
  lineMarkerChange: (update) => update.transactions.some((t) => t.effects.some((e) => e.is(wordsShown))),
  initialSpacer: () => new AddressMarker(32767),
});

function readOnlyView(parent, label) {
  return new EditorView({
    parent,
    state: EditorState.create({
      extensions: [
        ...baseExtensions, EditorState.readOnly.of(true), drawSelection(), addressGutter,
        keymap.of([...defaultKeymap, ...searchKeymap]),
        EditorView.contentAttributes.of({ "aria-label": label, tabindex: "0" }),
      ],
    }),
  });
}

// Only what changed between the rows shown and the new rows is replaced,
// so that a key on a long program redraws a line, not the whole pane.
function replaceRows(view, newRows, oldRows) {
  const rows = newRows.length ? newRows : [""];
  const before = oldRows.length ? oldRows : [""];
  const doc = view.state.doc;
  if (doc.lines !== before.length) {
    view.dispatch({ changes: { from: 0, to: doc.length, insert: rows.join("\n") } });
    return;
  }
  let first = 0;
  while (first < rows.length && first < before.length && rows[first] === before[first]) ++first;
  if (first === rows.length && first === before.length) return;
  const most = Math.min(rows.length, before.length) - first;
  let end = 0;
  while (end < most && rows[rows.length - 1 - end] === before[before.length - 1 - end]) ++end;
  const added = rows.slice(first, rows.length - end);
  if (end > 0) {
    const from = doc.line(first + 1).from;
    const to = doc.line(before.length - end + 1).from;
    view.dispatch({ changes: { from, to, insert: added.map((row) => row + "\n").join("") } });
  } else if (first === 0) {
    view.dispatch({ changes: { from: 0, to: doc.length, insert: added.join("\n") } });
  } else {
    const from = doc.line(first).to;
    view.dispatch({ changes: { from, to: doc.length, insert: added.map((row) => "\n" + row).join("") } });
  }
}

// The page's state: the file, a reference, and the runs asked for and shown.
const page = {
  name: "prog.asm",
  bytes: null,        // the opened file's bytes, while its text is unchanged
  bytesText: "",
  typed: false,       // typing since the source was opened or made
  warn: true,
  reference: null,
  referenceName: "",
  version: 0,
  running: false,
  waiting: false,
  timer: 0,
  asked: new Map(),   // each run's options, by its number
  result: null,
  good: null,         // the last result that has object code, and its lines
  words: new Map(),
  rows: [],           // the object code's rows shown
  listingRows: [],
  differing: new Set(),
  dirtyTabs: new Set(),
};

let editor;
let objectCode;
let worker;
let editorExtensions;

// One script for every worker of the page, the assembler's, the
// machine's and the steps', held once.
let workerUrl = null;
function newWorker() {
  workerUrl ??= URL.createObjectURL(new Blob([WORKER_SOURCE], { type: "text/javascript" }));
  return new Worker(workerUrl);
}

function startWorker() {
  worker = newWorker();
  worker.onmessage = ({ data }) => answered(data);
  worker.onerror = (event) => {
    event.preventDefault();
    answered({ id: -1, failure: `the assembler failed: ${event.message || "its worker stopped"}` });
  };
}

function options() {
  const tab = selectedTab();
  const settings = {
    name: page.name, warn: page.warn, maxErrors: 0, listing: tab === "listing", profile: tab === "budget",
  };
  if (page.reference !== null) {
    settings.reference = page.reference;
    settings.referenceName = page.referenceName;
  }
  return settings;
}

function scheduleRun() {
  ++page.version;
  clearTimeout(page.timer);
  page.timer = setTimeout(run, PAUSE_MS);
}

function runNow() {
  ++page.version;
  clearTimeout(page.timer);
  run();
}

// What goes to the worker: the opened file's own bytes while its text is
// unchanged, so that a file that is not UTF-8 is assembled as it is.
function sourceToSend() {
  const text = editor.state.doc.toString();
  return page.bytes !== null && text === page.bytesText ? page.bytes : text;
}

// One run at a time; what changes meanwhile is run once it ends.
function run() {
  if (page.running) {
    page.waiting = true;
    return;
  }
  const size = editor.state.doc.length;
  if (size > MOST_BYTES) {
    showFailure(`this source is ${megabytes(size)}: the page assembles sources of up to ${megabytes(MOST_BYTES)}`);
    return;
  }
  page.running = true;
  const settings = options();
  page.asked.set(page.version, settings);
  worker.postMessage({ id: page.version, text: sourceToSend(), options: settings });
  saveSource();
}

function answered(data) {
  page.running = false;
  if (data.failure !== undefined) {
    // The module is left unusable by a run that failed: a new worker
    // takes the next run.
    worker.terminate();
    startWorker();
    if (data.id === page.version || data.id === -1) showFailure(data.failure);
  }
  if (page.waiting) {
    page.waiting = false;
    run();
  }
  const asked = page.asked.get(data.id);
  page.asked.delete(data.id);
  if (data.result !== undefined && data.id === page.version) show(data.result, asked);
}

function megabytes(size) {
  return `${(size / 1e6).toFixed(1)} MB`;
}

// --- Keeping the source between visits --------------------------------------

function saveSource() {
  const text = editor.state.doc.toString();
  let kept = text.length <= MOST_KEPT;
  if (kept) {
    try {
      localStorage.setItem(STORAGE_KEY, JSON.stringify({ name: page.name, text, typed: page.typed }));
    } catch {
      kept = false;
    }
  }
  // An older copy must never come back as if it were this source.
  if (!kept) {
    try {
      localStorage.removeItem(STORAGE_KEY);
    } catch {
      // Storage is off: nothing was kept.
    }
  }
  showNote("keep", kept ? "" : "This source is too large to keep between visits: it is gone once the page is closed, so keep its file.");
}

function savedSource() {
  try {
    const saved = JSON.parse(localStorage.getItem(STORAGE_KEY));
    if (saved && typeof saved.text === "string") return saved;
  } catch {
    // Nothing usable was saved.
  }
  return { name: "prog.asm", text: SAMPLE, typed: false };
}

// Notes beside the status, by what they are about; "" takes one away.
const notes = new Map();
function showNote(key, text) {
  if (text === "") notes.delete(key);
  else notes.set(key, text);
  const shown = [...notes.values()].join(" ");
  if ($("note").textContent !== shown) $("note").textContent = shown;
}

// --- Results ----------------------------------------------------------------

function clearResults() {
  page.result = null;
  page.good = null;
  page.words = new Map();
  page.listingRows = [];
  page.differing = new Set();
  editor.dispatch(setDiagnostics(editor.state, []));
  editor.dispatch({ effects: setLineClasses.of(new Map()) });
  showRows([]);
  $("download").disabled = true;
}

// A run that did not end: no object code and nothing to download.
function showFailure(text) {
  clearResults();
  page.result = { failed: text, status: 255, diagnostics: [], hack: "", listing: "", profile: "", compare: "" };
  setStatus(`Not assembled: ${text}`, true);
  $("timing").textContent = "";
  showProblems([]);
  for (const tab of TABS) page.dirtyTabs.add(tab);
  showReport(selectedTab());
  showLine(currentLine());
}

function lineTexts() {
  const texts = [];
  for (const line of editor.state.doc.iterLines()) texts.push(line);
  return texts;
}

function show(result, asked) {
  result.asked = asked;
  page.result = result;
  const texts = lineTexts();
  if (result.status !== 255) {
    page.good = { ...result, texts };
    runProgramChanged(page.good);
    page.words = wordsByLine(result.hack, result.wordLines);
  } else {
    // The words of the last run that assembled stay greyed, but only beside
    // lines that are as they were then.
    page.words = page.good === null ? new Map() : keptWords(wordsByLine(page.good.hack, page.good.wordLines), page.good.texts, texts);
  }
  page.listingRows = listingLines(result.listing, result.records?.listingRows ?? 0);
  page.differing = differingLines(result.records);
  showStatus(result);
  showRows(texts.map((_, index) => page.words.get(index + 1)?.word ?? ""));
  objectCode.contentDOM.classList.toggle("stale", result.status === 255);
  markLines(currentLine());
  showLine(currentLine());
  $("download").disabled = result.status === 255;
  for (const tab of TABS) page.dirtyTabs.add(tab);
  // The object code is painted first; the problems and the report in view
  // follow in the next task, unless a newer result has come by then.
  requestAnimationFrame(() => setTimeout(() => {
    if (page.result !== result) return;
    showProblems(result.diagnostics);
    showReport(selectedTab());
    showLine(currentLine());
  }, 0));
}

function count(number, what) {
  return `${number} ${what}${number === 1 ? "" : "s"}`;
}

// The live region holds the outcome only, so that a screen reader hears a
// change of outcome and not every run's time.
function setStatus(text, failed) {
  const status = $("status");
  status.classList.toggle("failed", failed);
  if (status.textContent !== text) status.textContent = text;
}

function showStatus(result) {
  const errors = result.diagnostics.filter((d) => d.severity === "error").length;
  const warnings = result.diagnostics.length - errors;
  $("timing").textContent = `(${result.milliseconds.toFixed(0)} ms)`;
  if (result.status === 255) {
    setStatus(`${count(errors, "error")}, ${count(warnings, "warning")}: no object code` +
      (page.words.size ? " (greyed: the last that assembled, beside the lines as they were)" : ""), true);
    return;
  }
  let text = `Assembled ${page.name}: ${count(result.codeSize, "word")}, ${count(warnings, "warning")}`;
  if (page.reference !== null) {
    if (result.referenceProblem) text += `; ${page.referenceName} cannot be compared`;
    else text += result.status === 0 ? `; matches ${page.referenceName}` : `; differs from ${page.referenceName}`;
  }
  setStatus(text, false);
}

// --- Problems ---------------------------------------------------------------

function recordRange(record) {
  const doc = editor.state.doc;
  if (!record.line || record.line > doc.lines) return null;
  const line = doc.line(record.line);
  if (!record.column) return { from: line.from, to: line.to };
  const from = line.from + offsetOfByteColumn(line.text, record.column);
  const to = line.from + offsetOfByteColumn(line.text, record.end_column ?? record.column + 1);
  return { from, to: Math.max(from, to) };
}

function fixAction(record) {
  return {
    name: `Replace with ${record.replacement}`,
    apply(view, from, to) {
      view.dispatch({ changes: { from, to, insert: record.replacement } });
    },
  };
}

function messageOf(record) {
  return shownMessage(record.message + record.related.map((r) => ` (line ${r.line}: ${r.message})`).join(""));
}

// The first problems are drawn, underlined and listed; the rest are
// counted, so that a source of a hundred thousand errors stays usable.
function showProblems(records) {
  const drawn = records.slice(0, DRAWN_PROBLEMS);
  const underlined = [];
  for (const record of drawn) {
    const range = recordRange(record);
    if (range === null) continue;
    underlined.push({
      ...range,
      severity: record.severity,
      message: messageOf(record),
      source: record.code,
      actions: record.replacement !== undefined ? [fixAction(record)] : [],
    });
  }
  editor.dispatch(setDiagnostics(editor.state, underlined));
  $("problem-count").textContent = records.length ? `(${records.length.toLocaleString("en")})` : "";
  const list = $("problem-list");
  list.replaceChildren(...drawn.map(problemItem));
  if (records.length > drawn.length) {
    const more = document.createElement("li");
    more.className = "none";
    more.textContent = `and ${(records.length - drawn.length).toLocaleString("en")} more`;
    list.append(more);
  }
  if (records.length === 0) {
    const none = document.createElement("li");
    none.className = "none";
    none.textContent = page.result?.failed ? "No problems known: the run did not end" : "No problems";
    list.append(none);
  }
}

function problemItem(record) {
  const item = document.createElement("li");
  const severity = document.createElement("span");
  severity.className = `severity-${record.severity}`;
  severity.textContent = record.severity;
  const where = record.line ? `Line ${record.line}${record.column ? `, column ${record.column}` : ""}: ` : "";
  const go = document.createElement("button");
  go.type = "button";
  go.className = "problem";
  go.textContent = `${where}${messageOf(record)}`;
  go.addEventListener("click", () => moveTo(recordRange(record)));
  item.append(severity, go);
  if (record.replacement !== undefined) {
    const fix = document.createElement("button");
    fix.type = "button";
    fix.className = "fix";
    fix.textContent = `Fix: ${record.replacement}`;
    fix.setAttribute("aria-label", `Fix line ${record.line}: replace with ${record.replacement}`);
    fix.addEventListener("click", () => applyFix(record));
    item.append(fix);
  }
  return item;
}

function moveTo(range) {
  if (range === null) return;
  editor.dispatch({ selection: { anchor: range.from, head: range.to }, scrollIntoView: true });
  editor.focus();
}

function applyFix(record) {
  const range = recordRange(record);
  if (range === null) return;
  editor.dispatch({ changes: { ...range, insert: record.replacement }, selection: { anchor: range.from + record.replacement.length } });
  editor.focus();
}

// --- Object code and the line under the cursor -----------------------------

function showRows(rows) {
  const before = page.rows;
  page.rows = rows;
  replaceRows(objectCode, rows, before);
  objectCode.dispatch({ effects: wordsShown.of(null) });
  // Lines added at the end may have stopped the object code's scrolling
  // short of the source's.
  objectCode.requestMeasure({
    read: () => editor.scrollDOM.scrollTop,
    write: (top) => { objectCode.scrollDOM.scrollTop = top; },
  });
}

function markLines(current) {
  const inSource = new Map();
  for (const line of page.differing) inSource.set(line, "differs");
  const inObject = new Map(inSource);
  inObject.set(current, `${inObject.get(current) ?? ""} current`);
  editor.dispatch({ effects: setLineClasses.of(inSource) });
  objectCode.dispatch({ effects: setLineClasses.of(inObject) });
}

function currentLine() {
  return editor.state.doc.lineAt(editor.state.selection.main.head).number;
}

function showLine(line) {
  if (!objectCode || !page.result) return;
  markLines(line);
  const found = page.words.get(line);
  const listed = page.listingRows[line - 1];
  let text = `Line ${line}`;
  if (found) text += `: address ${found.address}, word ${found.word}`;
  else text += ": no word";
  if (listed && page.result.status !== 255) text += `  │ listing: ${listed}`;
  $("line-info").textContent = text;
}

function followScroll(from, to) {
  let following = false;
  from.scrollDOM.addEventListener("scroll", () => {
    if (following) return;
    following = true;
    to.scrollDOM.scrollTop = from.scrollDOM.scrollTop;
    requestAnimationFrame(() => { following = false; });
  });
}

function hoverLines() {
  editor.contentDOM.addEventListener("mousemove", (event) => {
    const position = editor.posAtCoords({ x: event.clientX, y: event.clientY });
    if (position !== null) showLine(editor.state.doc.lineAt(position).number);
  });
  editor.contentDOM.addEventListener("mouseleave", () => showLine(currentLine()));
  objectCode.contentDOM.addEventListener("mousemove", (event) => {
    const position = objectCode.posAtCoords({ x: event.clientX, y: event.clientY });
    if (position !== null) showLine(objectCode.state.doc.lineAt(position).number);
  });
}

// --- The reports -----------------------------------------------------------

const TABS = ["listing", "budget", "symbols", "compare", "steps", "run"];

function selectedTab() {
  return TABS.find((tab) => $(`tab-${tab}`).getAttribute("aria-selected") === "true");
}

function selectTab(name, focus) {
  for (const tab of TABS) {
    const selected = tab === name;
    const button = $(`tab-${tab}`);
    button.setAttribute("aria-selected", String(selected));
    button.tabIndex = selected ? 0 : -1;
    $(`panel-${tab}`).hidden = !selected;
  }
  if (focus) $(`tab-${name}`).focus();
  // The page asks the assembler only for what it shows: a tab whose
  // report the last run was not asked for runs the source again.
  const asked = page.result?.asked;
  if (asked && !page.result.failed && ((name === "listing" && !asked.listing) || (name === "budget" && !asked.profile))) {
    runNow();
  }
  showReport(name);
}

function setUpTabs() {
  TABS.forEach((tab, index) => {
    const button = $(`tab-${tab}`);
    button.addEventListener("click", () => selectTab(tab, false));
    button.addEventListener("keydown", (event) => {
      const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
      if (event.key === "Home") selectTab(TABS[0], true);
      else if (event.key === "End") selectTab(TABS[TABS.length - 1], true);
      else if (step) selectTab(TABS[(index + step + TABS.length) % TABS.length], true);
      else return;
      event.preventDefault();
    });
  });
}

// What a tab says when the source has no report of its kind: never
// another program's.
function noReport(what) {
  const result = page.result;
  if (result.failed) return `No ${what}: the run did not end.`;
  if (result.status === 255) return `No ${what}: the source does not assemble.`;
  return "";
}

// Only the tab in view is drawn; the others when they are chosen.
function showReport(tab) {
  if (!page.result || !page.dirtyTabs.delete(tab)) return;
  const result = page.result;
  // A report the run was not asked for is on its way: the next result
  // draws it.
  const coming = result.asked && !noReport("") &&
    ((tab === "listing" && !result.asked.listing) || (tab === "budget" && !result.asked.profile));
  if (coming && tab === "listing") listing.show(["Making the listing…"]);
  else if (coming) $("budget").textContent = "Making the ROM budget…";
  else if (tab === "listing") {
    const none = noReport("listing");
    listing.show(none ? [none] : result.listing.replace(/\n$/, "").split("\n"));
  } else if (tab === "budget") {
    $("budget").textContent = noReport("ROM budget") || result.profile;
  } else if (tab === "symbols") {
    showSymbols(noReport("symbols") ? [] : result.symbols, noReport("symbols"));
  } else if (tab === "compare") {
    showCompare(result);
  }
}

function lineButton(line, label) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = label ?? String(line);
  button.setAttribute("aria-label", label ? `${label} go to line ${line}` : `go to line ${line}`);
  button.addEventListener("click", () => {
    const at = editor.state.doc.line(Math.min(line, editor.state.doc.lines)).from;
    moveTo({ from: at, to: at });
  });
  return button;
}

// The compare names the real files; its length difference comes first,
// and each "address N, line M:" entry of its records goes to its line.
function showCompare(result) {
  const out = $("compare");
  if (page.reference === null) {
    out.textContent = "Open a reference .hack to compare the object code with it.";
    return;
  }
  if (result.referenceProblem) {
    out.textContent = `${shownMessage(result.referenceProblem)}.\nThe object code is not compared with it.`;
    return;
  }
  const none = noReport("compare");
  if (none) {
    out.textContent = none;
    return;
  }
  const objectName = page.name.replace(/\.asm$/i, "") + ".hack";
  const parts = [];
  const length = lengthDifference(result.records, objectName, page.referenceName);
  if (length) parts.push(`${length}.\n`);
  const entries = new Map((result.records?.differences ?? []).map((d) => [differencePrefix(d), d]));
  for (const line of result.compare.split(/(?<=\n)/)) {
    const prefix = line.slice(0, line.indexOf(":") + 1);
    const entry = entries.get(prefix);
    if (entry === undefined) {
      parts.push(line);
      continue;
    }
    parts.push(lineButton(entry.line, prefix), line.slice(prefix.length));
  }
  out.replaceChildren(...parts);
}

// The symbols are drawn a block at a time: a program of many thousands
// draws its first rows and more on asking.
const SYMBOL_BLOCK = 200;
const MOST_USES = 12;

function symbolRow(symbol) {
  const row = document.createElement("tr");
  const cells = [shownMessage(`"${symbol.name}"`).slice(1, -1), symbol.kind, String(symbol.value)].map((text) => {
    const cell = document.createElement("td");
    cell.textContent = text;
    return cell;
  });
  const defined = document.createElement("td");
  if (symbol.line) defined.append(lineButton(symbol.line));
  const uses = document.createElement("td");
  const lines = [...new Set(symbol.references.map((r) => r.line))];
  uses.append(...lines.slice(0, MOST_USES).map((line) => lineButton(line)));
  if (lines.length > MOST_USES) uses.append(` and ${lines.length - MOST_USES} more`);
  row.append(...cells, defined, uses);
  return row;
}

function showSymbols(symbols, none) {
  const body = $("symbols").tBodies[0];
  const more = $("more-symbols");
  $("symbols-none").textContent = none;
  body.replaceChildren();
  let drawn = 0;
  const drawMore = () => {
    body.append(...symbols.slice(drawn, drawn + SYMBOL_BLOCK).map(symbolRow));
    drawn = Math.min(symbols.length, drawn + SYMBOL_BLOCK);
    more.hidden = drawn >= symbols.length;
    more.textContent = `Show ${Math.min(SYMBOL_BLOCK, symbols.length - drawn)} more of ${count(symbols.length - drawn, "symbol")}`;
  };
  more.onclick = drawMore;
  drawMore();
}

// Rows of text drawn in view only: a listing of a hundred thousand lines
// costs what its visible rows cost.
class VisibleRows {
  constructor(scroller, content) {
    this.scroller = scroller;
    this.content = content;
    this.rows = [];
    this.height = 0;
    this.block = document.createElement("pre");
    content.append(this.block);
    scroller.addEventListener("scroll", () => this.draw());
  }

  show(rows) {
    this.rows = rows;
    this.drawnFrom = -1;
    this.draw();
  }

  rowHeight() {
    if (this.height === 0) {
      const probe = document.createElement("pre");
      probe.textContent = "0";
      this.content.append(probe);
      this.height = probe.getBoundingClientRect().height;
      probe.remove();
    }
    return this.height || 20;
  }

  draw() {
    if (this.scroller.hidden) return;
    const height = this.rowHeight();
    const visible = Math.ceil(this.scroller.clientHeight / height) + 40;
    const from = Math.max(0, Math.floor(this.scroller.scrollTop / height) - 20);
    if (from === this.drawnFrom) return;
    this.drawnFrom = from;
    this.content.style.height = `${this.rows.length * height}px`;
    this.block.style.top = `${from * height}px`;
    this.block.textContent = this.rows.slice(from, from + visible).join("\n");
  }
}

let listing;

// --- Files -----------------------------------------------------------------

function askToReplace(what) {
  return !page.typed || window.confirm(`Replace your typing in ${page.name}, which is not saved to a file, with ${what}?`);
}

// A new source starts a new history: an undo past it would put back the
// text of another name.
function replaceSource(name, text, bytes) {
  // The old marks go first: mapping thousands of them through a large
  // replacement costs more than the replacement.
  clearResults();
  page.name = name;
  page.bytes = bytes;
  page.bytesText = bytes === null ? "" : text;
  page.typed = false;
  $("file-name").textContent = page.name;
  editor.setState(EditorState.create({ doc: text, extensions: editorExtensions }));
  stepsSourceReplaced();
  editor.dispatch({ selection: { anchor: 0 }, scrollIntoView: true });
  setStatus(`Opened ${page.name}`, false);
  $("timing").textContent = "";
  showProblems([]);
  runNow();
}

function fileName(name) {
  return name.replace(/^.*[\\/]/, "");
}

async function fileBytes(file) {
  if (file.size > MOST_BYTES) {
    refuse(`${fileName(file.name)} is ${megabytes(file.size)}: the page holds files of up to ${megabytes(MOST_BYTES)}. Not opened.`);
    return null;
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (looksBinary(bytes)) {
    refuse(`${fileName(file.name)} is not a text file. Not opened.`);
    return null;
  }
  return bytes;
}

function refuse(text) {
  showNote("file", text);
}

async function openSource(file) {
  if (!askToReplace(fileName(file.name))) return;
  const bytes = await fileBytes(file);
  if (bytes === null) return;
  let name = fileName(file.name) || "prog.asm";
  if (!name.toLowerCase().endsWith(".asm")) name += ".asm";
  const { text, valid } = decodeSource(bytes);
  showNote("file", valid ? "" : `${name} is not all UTF-8: it is assembled from its own bytes, and shown with � where they are not text.`);
  replaceSource(name, text, valid ? null : bytes);
}

async function openReference(file) {
  const bytes = await fileBytes(file);
  if (bytes === null) return;
  showNote("file", "");
  page.reference = bytes;
  page.referenceName = fileName(file.name);
  $("forget-reference").hidden = false;
  selectTab("compare", false);
  runNow();
}

function forgetReference() {
  page.reference = null;
  $("forget-reference").hidden = true;
  runNow();
}

function isReference(file) {
  return file.name.toLowerCase().endsWith(".hack");
}

// Files dropped together: a source is opened and a .hack compared with.
async function openFiles(files) {
  const source = files.find((file) => !isReference(file));
  const reference = files.find(isReference);
  if (reference) await openReference(reference);
  if (source) await openSource(source);
}

function newSource() {
  if (!askToReplace("a new empty source")) return;
  showNote("file", "");
  replaceSource("prog.asm", "", null);
  editor.focus();
}

function download() {
  if (!page.result || page.result.status === 255) return;
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([page.result.hack], { type: "text/plain" }));
  link.download = page.name.replace(/\.asm$/i, "") + ".hack";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
}

function setUpFiles() {
  $("open-source").addEventListener("change", (event) => {
    const file = event.target.files[0];
    event.target.value = "";
    if (file) openSource(file);
  });
  $("open-reference").addEventListener("change", (event) => {
    const file = event.target.files[0];
    event.target.value = "";
    if (file) openReference(file);
  });
  $("new-source").addEventListener("click", newSource);
  $("download").addEventListener("click", download);
  $("forget-reference").addEventListener("click", forgetReference);
  $("warn").addEventListener("change", (event) => {
    page.warn = event.target.checked;
    runNow();
  });
  // The labels stand for the file inputs, which are hidden: Enter and
  // Space on a label open the chooser.
  for (const label of document.querySelectorAll("label.button")) {
    label.tabIndex = 0;
    label.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      event.preventDefault();
      $(label.htmlFor).click();
    });
  }
  const hint = $("drop-hint");
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    hint.hidden = false;
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) hint.hidden = true;
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    hint.hidden = true;
    const files = [...event.dataTransfer.files];
    if (files.length) openFiles(files);
  });
}

function sourceChanged(update) {
  if (update.transactions.some((t) => t.isUserEvent("input") || t.isUserEvent("delete") ||
      t.isUserEvent("undo") || t.isUserEvent("redo") || t.isUserEvent("move"))) {
    page.typed = true;
  }
  scheduleRun();
}

function start() {
  const saved = savedSource();
  page.name = saved.name;
  page.typed = saved.typed === true;
  $("file-name").textContent = page.name;
  startWorker();
  editorExtensions = sourceExtensions(sourceChanged);
  editor = new EditorView({ parent: $("editor"), state: EditorState.create({ doc: saved.text, extensions: editorExtensions }) });
  objectCode = readOnlyView($("object-code"), "Object code");
  listing = new VisibleRows($("panel-listing"), $("listing"));
  followScroll(editor, objectCode);
  followScroll(objectCode, editor);
  hoverLines();
  setUpTabs();
  setUpFiles();
  setUpRun({ editor: () => editor, newWorker, sourceName: () => page.name });
  setUpSteps({ editor: () => editor, newWorker, mostBytes: MOST_BYTES });
  scheduleRun();
}

start();
