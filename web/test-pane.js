// Test in the Run tab: a test script opened with its compare file (and the
// program it loads, when that is not the source in the editor) is run by
// the module's test() in the machine's worker, exactly as `tolvar --test`
// runs it; the .out is shown beside the .cmp with the first line that
// differs marked, and the explanation --test gives, whose source lines go
// to the editor.

const $ = (id) => document.getElementById(id);

const test = {
  hooks: null,
  asked: 0,
};

// The programs a script loads, by the names it gives them.
export function loadedNames(script) {
  const names = [];
  for (const match of script.matchAll(/(?:^|[\s,;!}])load\s+([A-Za-z0-9_.$-]+)/g)) names.push(match[1]);
  return names;
}

async function textOf(file) {
  return new Uint8Array(await file.arrayBuffer());
}

// The chosen files by name; a program the script loads and that was not
// chosen is the source in the editor.
async function filesFor(chosen) {
  const files = {};
  for (const file of chosen) files[file.name] = await textOf(file);
  const scriptName = Object.keys(files).find((name) => name.endsWith(".tst"));
  if (scriptName === undefined) return { problem: "Choose a .tst, with its .cmp and, if it is not the source in the editor, the program it loads." };
  const script = new TextDecoder().decode(files[scriptName]);
  for (const name of loadedNames(script)) {
    if (name.endsWith(".asm") && !Object.hasOwn(files, name)) files[name] = test.hooks.source();
  }
  return { scriptName, files };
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

function showLines(list, lines, failedLine, explanation) {
  const items = lines.map((text, i) => lineItem(text, i + 1, i + 1 === failedLine, explanation));
  if (failedLine > lines.length && failedLine > 0) items.push(lineItem(null, failedLine, true, explanation));
  list.replaceChildren(...items);
}

function splitLines(text) {
  const lines = text.replace(/\r\n/g, "\n").split("\n");
  if (lines.at(-1) === "") lines.pop();
  return lines;
}

// The explanation's source lines of the program in the editor, as
// buttons that go there.
function sourceButtons(failure, programName) {
  const places = [];
  if (failure.writer?.instruction?.line) places.push(["last written by", failure.writer.instruction]);
  if (failure.source?.line) places.push(["the machine at", failure.source]);
  return places.filter(([, place]) => place.file === programName || programName === "").map(([what, place]) => {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = `Line ${place.line} of ${place.file}: ${place.text}`;
    button.setAttribute("aria-label", `${what} line ${place.line} of ${place.file}, ${place.text}: go to the line`);
    button.addEventListener("click", () => test.hooks.goToLine(place.line));
    return button;
  });
}

export function testAnswered(answer) {
  if (answer.id !== test.asked) return;
  if (answer.failure !== undefined) {
    $("test-status").textContent = `The test did not run: ${answer.failure}`;
    return;
  }
  const result = answer.result;
  const script = result.results.scripts[0] ?? {};
  const failure = script.failure;
  $("test-status").textContent = result.stdout.split("\n")[0] || result.stderr.split("\n")[0];
  $("test-status").classList.toggle("failed", result.status !== 0);
  $("test-text").textContent = result.stdout + result.stderr;
  const compareName = failure?.compare_file ?? answer.compareName;
  $("test-compare-title").textContent = compareName ? compareName : "No compare file";
  $("test-out-title").textContent = result.outName || "No output file";
  const explanation = result.stdout.split("\n").slice(1, -2).join("\n");
  showLines($("test-compare"), answer.compare === null ? [] : splitLines(answer.compare), failure?.line ?? 0, explanation);
  showLines($("test-out"), splitLines(result.out), failure?.line ?? 0, explanation);
  $("test-places").replaceChildren(...(failure ? sourceButtons(failure, answer.programName) : []));
}

async function openTest(chosen) {
  const { scriptName, files, problem } = await filesFor(chosen);
  if (problem) {
    $("test-status").textContent = problem;
    return;
  }
  const script = new TextDecoder().decode(files[scriptName]);
  const compareName = script.match(/compare-to\s+([A-Za-z0-9_.$-]+)/)?.[1] ?? "";
  const programName = loadedNames(script)[0] ?? "";
  $("test-status").textContent = `Running ${scriptName}…`;
  test.asked += 1;
  test.hooks.send({
    kind: "test", id: test.asked, scriptName, files, compareName, programName,
  });
}

export function setUpTest(hooks) {
  test.hooks = hooks;
  $("open-test").addEventListener("click", () => $("open-test-files").click());
  $("open-test-files").addEventListener("change", (event) => {
    const chosen = [...event.target.files];
    event.target.value = "";
    if (chosen.length) openTest(chosen);
  });
}
