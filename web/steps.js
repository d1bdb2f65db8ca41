// The Steps tab: the assembly of the source walked a step at a time, as
// the assembler did it. The steps are not worked out here: the module's
// steps() runs the command line's pass and resolution with their trace on,
// in a worker of this tab's own, and this file only shows them. A step is
// one line that holds a word or a label (the lines with nothing to
// assemble are passed over), then one step of the patching at the end.
import { EditorView } from "@codemirror/view";
import { lineMark } from "./line-mark.js";

const $ = (id) => document.getElementById(id);
// A source being typed is walked again after this pause.
const PAUSE_MS = 300;
// Waiting words listed in a symbol's row, before "and N more".
const MOST_WAITING = 8;

// --- The line of the step, marked in the editor -----------------------------

const stepMark = lineMark({ class: "cm-step-line" });

export function stepsExtensions() {
  return [
    stepMark.field,
    EditorView.updateListener.of((update) => { if (update.docChanged) sourceChanged(); }),
  ];
}

// --- The walk's model, from the module's document ---------------------------

// Each step in order; each word by address with the step that reads it and
// the step that patches it; each symbol in the order it enters the table,
// with the step it enters at and the step that gives it its value.
function modelOf(document) {
  const steps = [];
  const words = [];
  const symbols = [];
  const byName = new Map();
  const enter = (name, at, line) => {
    let symbol = byName.get(name);
    if (symbol === undefined) {
      symbol = { name, index: symbols.length, enter: at, defined: Infinity, value: null, kind: "", line, refs: [] };
      byName.set(name, symbol);
      symbols.push(symbol);
    }
    return symbol;
  };
  const passByLine = new Map(document.pass.map((event) => [event.line, event]));
  document.lines.forEach((entry, index) => {
    const line = index + 1;
    const event = passByLine.get(line);
    if (entry === null && event === undefined) return;
    const at = steps.length + 1;
    const step = { line, address: entry?.[0], event, symbol: null, phase: "pass" };
    steps.push(step);
    if (entry !== null) words.push({ line, word: entry[1], at, waitsFor: event?.name ?? null, patched: Infinity, value: entry[1] });
    if (event === undefined) return;
    step.symbol = enter(event.name, at, line);
    if (event.kind === "label") Object.assign(step.symbol, { defined: at, value: event.value, kind: "label", line });
    else step.symbol.refs.push(event.address);
  });
  const passSteps = steps.length;
  for (const event of document.resolution) {
    const at = steps.length + 1;
    const symbol = byName.get(event.name);
    const step = { line: event.kind === "patch" ? event.line : symbol.line, address: event.address, event, symbol, phase: "resolution" };
    steps.push(step);
    if (event.kind === "variable") Object.assign(symbol, { defined: at, value: event.value, kind: "variable" });
    else Object.assign(words[event.address], { patched: at, value: event.value });
    if (event.kind === "variable") step.address = undefined;
  }
  return { document, steps, words, symbols, passSteps };
}

// --- Drawing a state --------------------------------------------------------

// Rows drawn in view only, each from the state of the walk: a move draws
// the rows in view again, so that the end of a program of thirty thousand
// words costs what a step costs.
class VisibleRows {
  constructor(box, list, fill) {
    this.box = box;
    this.list = list;
    this.fill = fill;
    this.count = 0;
    this.height = 0;
    this.space = document.createElement("div");
    box.append(this.space);
    box.addEventListener("scroll", () => this.draw());
  }

  rowHeight() {
    if (this.height === 0) {
      const probe = document.createElement("li");
      probe.textContent = "0";
      this.list.append(probe);
      this.height = probe.getBoundingClientRect().height;
      probe.remove();
    }
    return this.height || 20;
  }

  show(count) {
    this.count = count;
    this.draw();
  }

  // Scrolls the box as little as puts the row in view.
  reveal(index) {
    // The heading stays at the top of the box, over the first rows.
    const height = this.rowHeight();
    const top = index * height;
    const room = this.box.clientHeight - this.space.offsetTop;
    if (top < this.box.scrollTop) this.box.scrollTop = top;
    else if (top + height > this.box.scrollTop + room) this.box.scrollTop = top + height - room;
    this.draw();
  }

  draw() {
    if (this.box.offsetParent === null) return;
    const height = this.rowHeight();
    this.space.style.height = `${this.count * height}px`;
    const from = Math.min(this.count, Math.max(0, Math.floor(this.box.scrollTop / height) - 5));
    const to = Math.min(this.count, from + Math.ceil(this.box.clientHeight / height) + 10);
    this.list.style.top = `${from * height + this.space.offsetTop}px`;
    while (this.list.children.length > to - from) this.list.lastChild.remove();
    while (this.list.children.length < to - from) this.list.append(this.row());
    for (let i = from; i < to; ++i) this.fill(this.list.children[i - from], i);
  }

  row() {
    const row = document.createElement("li");
    for (let i = 0; i < this.list.dataset.columns; ++i) row.append(document.createElement("span"));
    return row;
  }
}

const walk = {
  hooks: null,
  worker: null,
  asked: 0,
  timer: 0,
  stale: true,
  model: null,
  at: 0,         // steps taken
  code: null,    // the rows of the words read, by address
  symbols: null, // the rows of the symbols entered, in their order
};

function bits(word) {
  return word.toString(2).padStart(16, "0");
}

function currentStep() {
  return walk.at === 0 ? undefined : walk.model.steps[walk.at - 1];
}

function setCells(row, texts, className) {
  texts.forEach((text, i) => {
    if (row.children[i].textContent !== text) row.children[i].textContent = text;
  });
  row.className = className;
}

// A word as it stands after the steps taken: waiting for its name's value
// until its patch, then the word with the value.
function fillCodeRow(row, address) {
  const word = walk.model.words[address];
  const waiting = word.waitsFor !== null && walk.at < word.patched;
  const text = waiting ? `waiting for ${word.waitsFor}` : bits(word.patched <= walk.at ? word.value : word.word);
  const current = currentStep()?.address === address ? " current" : "";
  setCells(row, [String(address), text, String(word.line)],
    (waiting ? "waiting" : word.patched <= walk.at ? "filled" : "") + current);
}

function waitingWords(symbol) {
  const { words } = walk.model;
  const waiting = symbol.refs.filter((address) => words[address].at <= walk.at && walk.at < words[address].patched);
  const shown = waiting.slice(0, MOST_WAITING).join(", ");
  return waiting.length > MOST_WAITING ? `${shown} and ${waiting.length - MOST_WAITING} more` : shown;
}

function fillSymbolRow(row, index) {
  const symbol = walk.model.symbols[index];
  const defined = symbol.defined <= walk.at;
  const kind = !defined ? "not defined yet" : symbol.kind === "label" ? `label, line ${symbol.line}` : "variable";
  const current = currentStep()?.symbol === symbol ? " current" : "";
  setCells(row, [symbol.name, defined ? String(symbol.value) : "?", kind, waitingWords(symbol)],
    (defined ? "" : "waiting") + current);
}

// How many of the items, in the order of the steps they enter at, have
// entered after `at` steps.
function countUpTo(items, at, enteredAt) {
  let low = 0;
  let high = items.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (enteredAt(items[middle]) <= at) low = middle + 1;
    else high = middle;
  }
  return low;
}

// Words and symbols enter in the order of the steps, so the rows of a
// state are the first rows of the next.
function moveTo(to) {
  const { model } = walk;
  walk.at = to;
  walk.code.show(countUpTo(model.words, to, (word) => word.at));
  walk.symbols.show(countUpTo(model.symbols, to, (symbol) => symbol.enter));
  const step = currentStep();
  if (step?.address !== undefined) walk.code.reveal(step.address);
  if (step?.symbol) walk.symbols.reveal(step.symbol.index);
  showStep();
}

function markLine(line) {
  const view = walk.hooks.editor();
  view.dispatch({ effects: stepMark.effects(view, line, true) });
}

function lineText(line) {
  const doc = walk.hooks.editor().state.doc;
  return line >= 1 && line <= doc.lines ? doc.line(line).text.trim() : "";
}

function count(number, what) {
  return `${number} ${what}${number === 1 ? "" : "s"}`;
}

// What the step did, in the course's words.
function stepText(step, index) {
  const { event } = step;
  const text = lineText(step.line);
  if (step.phase === "pass") {
    const head = `Line ${step.line}: ${text}`;
    if (event === undefined) return `${head} is the word at address ${step.address}: ${bits(walk.model.words[step.address].word)}.`;
    if (event.kind === "label") {
      const waiting = step.symbol.refs.length;
      // A label on the last lines names no word of its own.
      const after = event.value === walk.model.document.code_size ? "after the last word" : "of the next word";
      return `${head}: the label ${event.name} enters the symbol table as ${event.value}, the address ${after}` +
        (waiting === 0 ? "." : waiting === 1 ? "; the word waiting for it is filled in at the end."
          : `; the ${waiting} words waiting for it are filled in at the end.`);
    }
    return `${head}: ${event.name} has no value yet, so the word at address ${event.address} waits for it, recorded as a forward reference.`;
  }
  const first = index === walk.model.passSteps ? "The whole source is read. " : "";
  if (event.kind === "variable") {
    return `${first}Patching: ${event.name} is no label, so it is a variable, given the next RAM address: ${event.value}.`;
  }
  return `${first}Patching: the word at address ${event.address} (line ${event.line}) is filled with ${event.name} = ${event.value}: ${bits(event.value)}.`;
}

function endText() {
  const { document } = walk.model;
  const variables = document.data_size - document.first_variable;
  return ` The end: ${count(document.code_size, "word")} and ${count(variables, "variable")}; the object code is complete.`;
}

function setDisabled(id, disabled) {
  // aria-disabled rather than disabled, so that the focus stays on a
  // button that has nothing more to do.
  $(id).setAttribute("aria-disabled", String(disabled));
}

function showStep() {
  const { model, at } = walk;
  const total = model.steps.length;
  const step = model.steps[at - 1];
  let text = at === 0 ? "Nothing is read yet: the symbol table holds only the predefined symbols." : stepText(step, at - 1);
  if (total === 0) text = "There is nothing to walk: the source has no instruction and no label.";
  else if (at === total) text += endText();
  $("steps-status").textContent = text;
  const phase = at === 0 ? "" : at <= model.passSteps ? " (reading the source)" : " (patching)";
  $("steps-count").textContent = `Step ${at} of ${total}${phase}`;
  setDisabled("steps-back", at === 0);
  setDisabled("steps-restart", at === 0);
  setDisabled("steps-step", at === total);
  setDisabled("steps-end", at === total);
  // A walk that comes back while another tab is shown marks nothing.
  markLine(shown() ? step?.line ?? null : null);
}

function showUnavailable(text) {
  walk.model = null;
  walk.at = 0;
  walk.code.show(0);
  walk.symbols.show(0);
  $("steps-status").textContent = text;
  $("steps-count").textContent = "";
  for (const id of ["steps-restart", "steps-back", "steps-step", "steps-end"]) setDisabled(id, true);
  markLine(null);
}

// A source with errors has no object code to build step by step: the
// walk needs a source that assembles.
function showDocument(document) {
  if (!document.assembled) {
    const lines = document.errors.filter((line) => line > 0);
    const where = lines.length ? ` (line ${lines.slice(0, 5).join(", ")}${lines.length > 5 ? ", …" : ""})` : "";
    showUnavailable(`The steps need a source that assembles: this one has ${count(document.errors.length, "error")}${where}; see Problems.`);
    return;
  }
  const model = modelOf(document);
  $("steps-predefined-list").textContent = document.predefined.map(([name, value]) => `${name} ${value}`).join(", ");
  showUnavailable("");
  walk.model = model;
  moveTo(0);
}

// --- The tab's worker and controls ------------------------------------------

// The module is left unusable by a run that failed, and a worker that
// stopped answers nothing more: the next source goes to a new one.
function lost(failure) {
  walk.worker.terminate();
  walk.worker = null;
  showUnavailable(`No steps: ${failure}.`);
}

function startWorker() {
  walk.worker = walk.hooks.newWorker();
  walk.worker.onmessage = ({ data }) => {
    if (data.steps === undefined || data.id !== walk.asked) return;
    if (data.steps === null) lost(data.failure);
    else showDocument(data.steps);
  };
  walk.worker.onerror = (event) => {
    event.preventDefault();
    lost(`the assembler failed: ${event.message || "its worker stopped"}`);
  };
}

function megabytes(size) {
  return `${(size / 1e6).toFixed(1)} MB`;
}

function ask() {
  clearTimeout(walk.timer);
  walk.stale = false;
  // The walk needs many times what the page's run needs: what that run
  // refuses is refused here too, not left to run the worker out of memory.
  const size = walk.hooks.editor().state.doc.length;
  if (size > walk.hooks.mostBytes) {
    showUnavailable(`No steps: this source is ${megabytes(size)}: the page walks sources of up to ${megabytes(walk.hooks.mostBytes)}.`);
    return;
  }
  if (walk.worker === null) startWorker();
  walk.asked += 1;
  $("steps-status").textContent = "Reading the source…";
  walk.worker.postMessage({ id: walk.asked, steps: walk.hooks.editor().state.doc.toString() });
}

function shown() {
  return !$("panel-steps").hidden;
}

// From an edit on, the walk of the text before it is gone: nothing of it
// can be stepped or stays marked, and an answer for it that is on its way
// is dropped, as it is of an older number.
function sourceChanged() {
  walk.stale = true;
  if (walk.hooks === null) return;
  walk.asked += 1;
  clearTimeout(walk.timer);
  // Called in the middle of the editor's update, which takes no other;
  // typing with no walk shown and none to drop costs nothing more.
  if (walk.model !== null || shown()) queueMicrotask(() => showUnavailable(shown() ? "Reading the source…" : ""));
  if (shown()) walk.timer = setTimeout(ask, PAUSE_MS);
}

// A source put in place of the editor's whole state (a file opened) is no
// edit the editor reports.
export function stepsSourceReplaced() {
  sourceChanged();
}

function control(id, action) {
  $(id).addEventListener("click", () => {
    if ($(id).getAttribute("aria-disabled") === "true" || walk.model === null) return;
    action();
  });
}

export function setUpSteps(hooks) {
  walk.hooks = hooks;
  walk.code = new VisibleRows($("steps-code-box"), $("steps-code"), fillCodeRow);
  walk.symbols = new VisibleRows($("steps-symbols-box"), $("steps-symbols"), fillSymbolRow);
  control("steps-step", () => moveTo(walk.at + 1));
  control("steps-back", () => moveTo(walk.at - 1));
  control("steps-end", () => moveTo(walk.model.steps.length));
  control("steps-restart", () => moveTo(0));
  for (const id of ["steps-restart", "steps-back", "steps-step", "steps-end"]) setDisabled(id, true);
  // S and B from anywhere in the tab, so that a walk is taken with one key
  // held or pressed, wherever the focus was left.
  $("steps").addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const id = { s: "steps-step", b: "steps-back" }[event.key.toLowerCase()];
    if (id === undefined || event.target.closest("input, textarea, [contenteditable]") !== null) return;
    event.preventDefault();
    $(id).click();
  });
  // The tab is the mode: shown, it walks the source in the editor; left,
  // its mark leaves the editor.
  const panel = $("panel-steps");
  new MutationObserver(() => {
    if (!shown()) {
      markLine(null);
      return;
    }
    if (walk.stale) ask();
    else if (walk.model !== null) moveTo(walk.at);
  }).observe(panel, { attributes: true, attributeFilter: ["hidden"] });
}
