// Test in the Run tab: a test script opened with its compare file (and the
// program it loads, when that is not the source in the editor) is run by
// the module's test() in a worker of its own, exactly as `tolvar --test`
// runs it; the .out is shown beside the .cmp with the first line that
// differs marked, and the explanation --test gives, whose places in the
// editor's program are buttons that go to their lines.

// Lines of each file shown: a script may write millions of rows, which
// the page would take seconds to lay out. The first that differs is
// always among them.
const SHOWN_LINES = 2000;

const $ = (id) => document.getElementById(id);

const test = {
  hooks: null,
  worker: null,
  asked: 0,       // the last test opened, by number
  running: false,
  source: "",     // the editor's source as that test was given it
  sourceName: "",
  scriptName: "",
};

function startWorker() {
  test.worker = test.hooks.newWorker();
  test.worker.onmessage = ({ data }) => { if (data.test !== undefined) testAnswered(data.test); };
  test.worker.onerror = (event) => {
    event.preventDefault();
    testAnswered({ id: test.asked, failure: event.message || "its worker stopped" });
  };
}

// A run still going gives way to a newer one, whose worker starts fresh.
function stopWorker() {
  test.worker?.terminate();
  test.worker = null;
  setRunning(false);
}

function setRunning(running) {
  test.running = running;
  $("stop-test").disabled = !running;
}

async function bytesOf(file) {
  return new Uint8Array(await file.arrayBuffer());
}

function lineItem(text, number, marked, explanation) {
  const item = document.createElement("li");
  item.textContent = text === null ? "(no line)" : text;
  item.value = number;
  if (marked) {
    item.className = "differs";
    item.setAttribute("aria-label", `line ${number}, the first that differs: ${text ?? "no line"}`);
    if (explanation) item.title = explanation;
  }
  return item;
}

// The lines from the first up to SHOWN_LINES, and as many before the one
// that differs when it comes later; a note says what is left out.
function showLines(list, lines, failedLine, explanation) {
  const last = Math.max(lines.length, failedLine);
  const from = failedLine > SHOWN_LINES ? failedLine - Math.floor(SHOWN_LINES / 2) : 1;
  const to = Math.min(last, from + SHOWN_LINES - 1);
  const items = [];
  if (from > 1) items.push(noteItem(`lines 1 to ${(from - 1).toLocaleString("en")} not shown`));
  for (let number = from; number <= to; ++number) {
    items.push(lineItem(number <= lines.length ? lines[number - 1] : null, number, number === failedLine, explanation));
  }
  if (to < lines.length) items.push(noteItem(`and ${(lines.length - to).toLocaleString("en")} more lines, not shown`));
  list.replaceChildren(...items);
  // Room for the numbers, and the line that differs in view.
  list.style.paddingLeft = `${String(to).length + 2}ch`;
  const marked = list.querySelector(".differs");
  list.scrollTop = marked ? marked.offsetTop - list.clientHeight / 2 : 0;
}

function noteItem(text) {
  const item = document.createElement("li");
  item.className = "not-shown";
  item.textContent = text;
  return item;
}

function splitLines(text) {
  const lines = text.replace(/\r\n/g, "\n").split("\n");
  if (lines.at(-1) === "") lines.pop();
  return lines;
}

// Where an instruction of the explanation is: in the editor's source (its
// line, and the line's text as tested), or only in a file that was chosen.
function placeOf(place, programs) {
  const program = programs[place.file];
  if (program?.from === "source" && place.line) return { line: place.line, text: place.text, rom: "" };
  if (program?.from === "object") {
    const line = program.lines[place.pc];
    const text = line ? test.source.split("\n")[line - 1].replace(/\r$/, "").trim() : "";
    return line ? { line, text, rom: `ROM ${place.pc}, ` } : null;
  }
  return null;
}

function editorButton(what, at, file) {
  const button = document.createElement("button");
  button.type = "button";
  const where = at.rom ? `${at.rom}line ${at.line} of the editor's ${test.sourceName}` : `line ${at.line} of ${file}`;
  button.textContent = `${where[0].toUpperCase()}${where.slice(1)}: ${at.text}`;
  button.setAttribute("aria-label", `${what} ${where}, ${at.text}: go to the line`);
  button.addEventListener("click", () => {
    // The editor's source may have changed since the test ran.
    if (test.hooks.lineText(at.line)?.trim() !== at.text) {
      button.textContent = `${button.textContent} (this line has changed in the editor since the test ran)`;
      button.disabled = true;
      return;
    }
    test.hooks.goToLine(at.line);
  });
  return button;
}

// A place in a chosen file is not the editor's, whose lines may be other
// ones: it is said, not linked.
function chosenPlace(what, place, programs) {
  const text = document.createElement("p");
  const program = programs[place.file];
  let said = `${place.line ? `line ${place.line}` : `ROM ${place.pc}`}${place.file ? ` of ${place.file}` : ""}`;
  if (program?.from === "chosen") said += `, the chosen file${place.text ? `: ${place.text}` : ""}`;
  // A chosen .asm assembled for the .hack the script loads.
  if (program?.asmName && program.lines[place.pc]) {
    said = `ROM ${place.pc}, line ${program.lines[place.pc]} of the chosen ${program.asmName}: ${program.texts[place.pc]}`;
  }
  text.textContent = `${what[0].toUpperCase()}${what.slice(1)} ${said}`;
  return text;
}

function sourcePlaces(failure, programs) {
  const places = [];
  if (failure.writer?.instruction) places.push(["last written by", failure.writer.instruction]);
  if (failure.source) places.push(["the machine at", failure.source]);
  return places.map(([what, place]) => {
    const at = placeOf(place, programs);
    return at === null ? chosenPlace(what, place, programs) : editorButton(what, at, place.file);
  });
}

// Which program the script ran, said beside the outcome.
function programNote(programs) {
  const said = {
    chosen: (name, program) => (program.asmName ? `${name}: the chosen ${program.asmName}, assembled` : `${name}: the chosen file`),
    source: (name) => `${name}: the source in the editor`,
    object: (name) => `${name}: the editor's ${test.sourceName}, assembled`,
  };
  return Object.entries(programs).map(([name, program]) => said[program.from](name, program)).join("; ");
}

function clearShown() {
  $("test-status").classList.remove("failed");
  $("test-program").textContent = "";
  $("test-text").textContent = "";
  $("test-places").replaceChildren();
  $("test-compare").replaceChildren();
  $("test-out").replaceChildren();
}

function failed(text) {
  $("test-status").textContent = text;
  $("test-status").classList.add("failed");
}

function testAnswered(answer) {
  if (answer.id !== test.asked) return;
  setRunning(false);
  if (answer.failure !== undefined) {
    // The module is left unusable by a run that failed.
    stopWorker();
    const memory = /Aborted|out of memory|Cannot enlarge|memory access out of bounds/i.test(answer.failure);
    failed(`The test did not run: ${memory ? "it ran out of memory" : answer.failure}`);
    return;
  }
  if (answer.unassembled !== undefined) {
    const { name, problem, asmName } = answer.unassembled;
    const whose = asmName ? `the chosen ${asmName}` : `the source in the editor, and ${test.sourceName}`;
    failed(`The test did not run: it loads ${name}, the object code of ${asmName ? `${whose}, which` : whose} ` +
      `must assemble for that${problem ? ` (${problem})` : ""}`);
    return;
  }
  const result = answer.result;
  const failure = result.results.scripts[0]?.failure;
  // A script's error says more than the count of errors after it.
  const outcome = result.status === 255 ? result.stderr : result.stdout;
  $("test-status").textContent = outcome.split("\n")[0] || result.stdout.split("\n")[0];
  $("test-status").classList.toggle("failed", result.status !== 0);
  $("test-program").textContent = programNote(answer.programs);
  $("test-text").textContent = result.stdout + result.stderr;
  const compareName = failure?.compare_file ?? answer.compareName;
  $("test-compare-title").textContent = compareName ? compareName : "No compare file";
  $("test-out-title").textContent = result.outName || "No output file";
  const explanation = result.stdout.split("\n").slice(1, -2).join("\n");
  showLines($("test-compare"), answer.compare === null ? [] : splitLines(answer.compare), failure?.line ?? 0, explanation);
  showLines($("test-out"), splitLines(result.out), failure?.line ?? 0, explanation);
  $("test-places").replaceChildren(...(failure ? sourcePlaces(failure, answer.programs) : []));
}

// The chosen files by name, read whole; the test opened last is the one
// run, however long the files of an earlier one take to read.
async function openTest(chosen) {
  const asked = ++test.asked;
  // What an earlier test showed goes at once, not when the files are read.
  clearShown();
  $("test-status").textContent = "Reading the chosen files…";
  const files = {};
  for (const file of chosen) files[file.name] = await bytesOf(file);
  if (asked !== test.asked) return;
  const scripts = Object.keys(files).filter((name) => name.endsWith(".tst"));
  if (scripts.length !== 1) {
    failed(scripts.length === 0 ? "Choose a .tst, with its .cmp and, if it is not the source in the editor, the program it loads."
      : `Choose one .tst: ${scripts.slice(0, -1).join(", ")} and ${scripts.at(-1)} were chosen.`);
    return;
  }
  const scriptName = scripts[0];
  if (test.running) stopWorker();
  if (test.worker === null) startWorker();
  setRunning(true);
  test.scriptName = scriptName;
  test.source = test.hooks.source();
  test.sourceName = test.hooks.sourceName();
  $("test-status").textContent = `Running ${scriptName}…`;
  test.worker.postMessage({
    test: { id: asked, scriptName, files, source: test.source, sourceName: test.sourceName },
  });
}

// A script that never ends (a repeat with no tick in it is not held by
// the budget of ticks) is stopped by hand.
function stopTest() {
  if (!test.running) return;
  // The button is disabled at once; its focus goes to the one beside it.
  if (document.activeElement === $("stop-test")) $("open-test").focus();
  stopWorker();
  ++test.asked;
  failed(`${test.scriptName}: stopped before it ended`);
}

export function setUpTest(hooks) {
  test.hooks = hooks;
  $("stop-test").addEventListener("click", stopTest);
  $("open-test").addEventListener("click", () => $("open-test-files").click());
  $("open-test-files").addEventListener("change", (event) => {
    const chosen = [...event.target.files];
    event.target.value = "";
    if (chosen.length) openTest(chosen);
  });
}
