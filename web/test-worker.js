// Test scripts, run in a worker of their own, so that a script that runs
// its whole budget (a repeat without end) holds up neither the machine
// nor the page, and one that runs out of memory takes no other module
// with it: the page ends this worker when a newer test is opened, or after
// a run that failed.

// A source assembled for a .hack the script loads, each word's line kept
// to take the explanation's ROM addresses back to the source's lines; null
// with the first error when it does not assemble.
function assembled(tolvar, source, sourceName, name, files) {
  const run = tolvar.assemble(source, { name: sourceName, map: true });
  if (run.status === 255) {
    const first = run.diagnostics.find((d) => d.severity === "error");
    return { problem: first ? `line ${first.line}: ${first.message}` : "" };
  }
  files[name] = run.hack;
  return { lines: run.map.instructions.map((word) => word.line) };
}

// The programs the script loads and that were not chosen come from the
// editor: a .asm is its source, a .hack the object code it assembles to,
// unless the .asm of the same name was chosen, which is then assembled.
function programsOf(tolvar, loads, files, source, sourceName) {
  const programs = {};
  for (const name of loads) {
    if (Object.hasOwn(programs, name)) continue;
    const asmName = name.replace(/\.hack$/, ".asm");
    if (Object.hasOwn(files, name)) {
      programs[name] = { from: "chosen" };
    } else if (name.endsWith(".hack") && Object.hasOwn(files, asmName)) {
      const text = new TextDecoder().decode(files[asmName]);
      const { lines, problem } = assembled(tolvar, text, asmName, name, files);
      if (lines === undefined) return { unassembled: { name, problem, asmName } };
      const texts = text.split("\n");
      programs[name] = { from: "chosen", asmName, lines, texts: lines.map((line) => texts[line - 1].replace(/\r$/, "").trim()) };
    } else if (name.endsWith(".hack")) {
      const { lines, problem } = assembled(tolvar, source, sourceName, name, files);
      if (lines === undefined) return { unassembled: { name, problem } };
      programs[name] = { from: "object", lines };
    } else {
      files[name] = source;
      programs[name] = { from: "source" };
    }
  }
  return { programs };
}

// One test, run whole by the module as --test runs it; the compare file
// goes back beside it, to be shown with the .out.
export function testMessage(tolvar, message) {
  const { id, scriptName, source, sourceName } = message;
  try {
    const files = { ...message.files };
    const names = tolvar.testNames(files[scriptName]);
    const { programs, unassembled } = programsOf(tolvar, names.load, files, source, sourceName);
    if (unassembled) {
      self.postMessage({ test: { id, unassembled } });
      return;
    }
    const compareName = names.compareTo[0] ?? "";
    const compare = Object.hasOwn(files, compareName) ? new TextDecoder().decode(files[compareName]) : null;
    const result = tolvar.test(files[scriptName], files, { name: scriptName });
    self.postMessage({ test: { id, result, compare, compareName, programs } });
  } catch (error) {
    self.postMessage({ test: { id, failure: String(error?.message ?? error) } });
  }
}
