// The page: the source in an editor, assembled in a worker after each
// pause in typing, with its problems, its object code line by line, and
// the listing, ROM budget, symbols and compare of the last run.
import { EditorState, StateEffect, StateField } from "@codemirror/state";
import {
  Decoration, EditorView, MatchDecorator, ViewPlugin, WidgetType, drawSelection,
  highlightActiveLine, highlightActiveLineGutter, highlightSpecialChars, keymap, lineNumbers,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { lintKeymap, setDiagnostics } from "@codemirror/lint";
import { highlightSelectionMatches, searchKeymap } from "@codemirror/search";
import { differingLines, listingLines, offsetOfByteColumn, wordsByLine } from "./lines.js";

const PAUSE_MS = 150;
const STORAGE_KEY = "tolvar.source";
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

function sourceView(parent, text, onChange) {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: text,
      extensions: [
        ...baseExtensions,
        lineNumbers(), highlightActiveLineGutter(), highlightActiveLine(), history(), drawSelection(),
        highlightSelectionMatches(),
        keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, ...lintKeymap]),
        EditorView.contentAttributes.of({ "aria-label": "Source" }),
        EditorView.updateListener.of((update) => {
          if (update.docChanged) onChange();
          if (update.selectionSet || update.docChanged) showLine(currentLine());
        }),
      ],
    }),
  });
}

function readOnlyView(parent, label) {
  return new EditorView({
    parent,
    state: EditorState.create({
      extensions: [
        ...baseExtensions, EditorState.readOnly.of(true), drawSelection(),
        keymap.of([...defaultKeymap, ...searchKeymap]),
        EditorView.contentAttributes.of({ "aria-label": label }),
      ],
    }),
  });
}

function replaceText(view, text) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}

// The page's state: the file, a reference, and the runs asked for and shown.
const page = {
  name: "prog.asm",
  reference: null,
  referenceName: "",
  version: 0,
  running: false,
  waiting: false,
  timer: 0,
  result: null,
  good: null,     // the last result that has object code
  words: new Map(),
  listingRows: [],
  differing: new Set(),
  dirtyTabs: new Set(),
};

let editor;
let objectCode;
let listingView;
const worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: "text/javascript" })));

function options() {
  const settings = { name: page.name, warn: true, maxErrors: 0, listing: true, profile: true };
  if (page.reference !== null) settings.reference = page.reference;
  return settings;
}

function scheduleRun() {
  ++page.version;
  clearTimeout(page.timer);
  page.timer = setTimeout(run, PAUSE_MS);
}

// One run at a time; what changes meanwhile is run once it ends.
function run() {
  if (page.running) {
    page.waiting = true;
    return;
  }
  page.running = true;
  worker.postMessage({ id: page.version, text: editor.state.doc.toString(), options: options() });
  saveSource();
}

worker.onmessage = ({ data }) => {
  page.running = false;
  if (page.waiting) {
    page.waiting = false;
    run();
  }
  if (data.id === page.version) show(data.result);
};

function saveSource() {
  try {
    localStorage.setItem(STORAGE_KEY, JSON.stringify({ name: page.name, text: editor.state.doc.toString() }));
  } catch {
    // Storage may be off or full: the source is still in the editor.
  }
}

function savedSource() {
  try {
    const saved = JSON.parse(localStorage.getItem(STORAGE_KEY));
    if (saved && typeof saved.text === "string") return saved;
  } catch {
    // Nothing usable was saved.
  }
  return { name: "prog.asm", text: SAMPLE };
}

function show(result) {
  page.result = result;
  const lines = editor.state.doc.lines;
  if (result.status !== 255) page.good = { ...result, lines };
  // The words of the last run that assembled are shown while the source
  // does not, but only while they still stand beside their lines.
  const aligned = page.good !== null && page.good.lines === lines;
  page.words = aligned ? wordsByLine(page.good.hack, page.good.wordLines) : new Map();
  page.listingRows = listingLines(page.good?.listing ?? "", editor.state.doc.lines);
  page.differing = differingLines(result.compare);
  showStatus(result);
  showProblems(result.diagnostics);
  showObjectCode();
  for (const tab of ["listing", "budget", "symbols", "compare"]) page.dirtyTabs.add(tab);
  showReport(selectedTab());
  showLine(currentLine());
  $("download").disabled = result.status === 255;
}

function count(number, what) {
  return `${number} ${what}${number === 1 ? "" : "s"}`;
}

function showStatus(result) {
  const errors = result.diagnostics.filter((d) => d.severity === "error").length;
  const warnings = result.diagnostics.length - errors;
  const status = $("status");
  status.classList.toggle("failed", result.status === 255);
  if (result.status === 255) {
    status.textContent = `${count(errors, "error")}, ${count(warnings, "warning")}: no object code` +
      (page.words.size ? " (greyed: the last that assembled)" : "");
    return;
  }
  const words = page.good.codeSize;
  let text = `Assembled ${page.name}: ${count(words, "word")}, ${count(warnings, "warning")}`;
  if (page.reference !== null) {
    text += result.status === 0 ? `; matches ${page.referenceName}` : `; differs from ${page.referenceName}`;
  }
  status.textContent = `${text} (${result.milliseconds.toFixed(0)} ms)`;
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

function relatedText(record) {
  return record.related.map((r) => ` (line ${r.line}: ${r.message})`).join("");
}

function showProblems(records) {
  const underlined = [];
  for (const record of records) {
    const range = recordRange(record);
    if (range === null) continue;
    underlined.push({
      ...range,
      severity: record.severity,
      message: record.message + relatedText(record),
      source: record.code,
      actions: record.replacement !== undefined ? [fixAction(record)] : [],
    });
  }
  editor.dispatch(setDiagnostics(editor.state, underlined));
  $("problem-count").textContent = records.length ? `(${records.length})` : "";
  const list = $("problem-list");
  list.replaceChildren(...records.map(problemItem));
  if (records.length === 0) {
    const none = document.createElement("li");
    none.className = "none";
    none.textContent = "No problems";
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
  go.textContent = `${where}${record.message}${relatedText(record)}`;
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

function showObjectCode() {
  const rows = [];
  for (let line = 1; line <= editor.state.doc.lines; ++line) rows.push(page.words.get(line)?.word ?? "");
  replaceText(objectCode, rows.join("\n"));
  objectCode.contentDOM.classList.toggle("stale", page.result.status === 255);
  // Lines added at the end may have stopped the object code's scrolling
  // short of the source's.
  objectCode.requestMeasure({
    read: () => editor.scrollDOM.scrollTop,
    write: (top) => { objectCode.scrollDOM.scrollTop = top; },
  });
  markLines(currentLine());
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

const TABS = ["listing", "budget", "symbols", "compare"];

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

// Only the tab in view is drawn; the others when they are chosen.
function showReport(tab) {
  if (!page.result || !page.dirtyTabs.delete(tab)) return;
  const good = page.good;
  const greyed = page.result.status === 255;
  if (tab === "listing") {
    replaceText(listingView, good ? good.listing : "");
    listingView.contentDOM.classList.toggle("stale", greyed);
  } else if (tab === "budget") {
    $("budget").textContent = good ? good.profile : "No object code yet.";
    $("budget").classList.toggle("stale", greyed);
  } else if (tab === "symbols") {
    showSymbols(good?.symbols ?? []);
  } else {
    $("compare").textContent = page.reference === null
      ? "Open a reference .hack to compare the object code with it."
      : page.result.compare || "No compare: the source does not assemble.";
  }
}

function lineButton(line) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = String(line);
  button.setAttribute("aria-label", `go to line ${line}`);
  button.addEventListener("click", () => {
    const at = editor.state.doc.line(Math.min(line, editor.state.doc.lines)).from;
    moveTo({ from: at, to: at });
  });
  return button;
}

const MOST_USES = 12;

function showSymbols(symbols) {
  const body = $("symbols").tBodies[0];
  body.replaceChildren(...symbols.map((symbol) => {
    const row = document.createElement("tr");
    const cells = [symbol.name, symbol.kind, String(symbol.value)].map((text) => {
      const cell = document.createElement("td");
      cell.textContent = text;
      return cell;
    });
    const defined = document.createElement("td");
    if (symbol.line) defined.append(lineButton(symbol.line));
    const uses = document.createElement("td");
    const lines = [...new Set(symbol.references.map((r) => r.line))];
    uses.append(...lines.slice(0, MOST_USES).map(lineButton));
    if (lines.length > MOST_USES) uses.append(` and ${lines.length - MOST_USES} more`);
    row.append(...cells, defined, uses);
    return row;
  }));
}

// --- Files -----------------------------------------------------------------

function openSource(name, text) {
  page.name = name.replace(/^.*[\\/]/, "") || "prog.asm";
  if (!page.name.toLowerCase().endsWith(".asm")) page.name += ".asm";
  $("file-name").textContent = page.name;
  replaceText(editor, text);
  editor.dispatch({ selection: { anchor: 0 }, scrollIntoView: true });
}

function openReference(name, text) {
  page.reference = text;
  page.referenceName = name.replace(/^.*[\\/]/, "");
  $("forget-reference").hidden = false;
  scheduleRun();
  selectTab("compare", false);
}

function forgetReference() {
  page.reference = null;
  $("forget-reference").hidden = true;
  scheduleRun();
}

async function openFile(file) {
  const text = await file.text();
  if (file.name.toLowerCase().endsWith(".hack")) openReference(file.name, text);
  else openSource(file.name, text);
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
    if (event.target.files[0]) openFile(event.target.files[0]);
    event.target.value = "";
  });
  $("open-reference").addEventListener("change", (event) => {
    const file = event.target.files[0];
    if (file) file.text().then((text) => openReference(file.name, text));
    event.target.value = "";
  });
  $("download").addEventListener("click", download);
  $("forget-reference").addEventListener("click", forgetReference);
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
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
  });
}

function start() {
  const saved = savedSource();
  page.name = saved.name;
  $("file-name").textContent = page.name;
  editor = sourceView($("editor"), saved.text, scheduleRun);
  objectCode = readOnlyView($("object-code"), "Object code");
  listingView = readOnlyView($("listing"), "Listing");
  followScroll(editor, objectCode);
  followScroll(objectCode, editor);
  hoverLines();
  setUpTabs();
  setUpFiles();
  scheduleRun();
}

start();
