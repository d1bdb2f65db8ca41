// The module's steps of the assembly against the command line: on a small
// source, the whole document; on every source of the given folders, the
// words as the pass left them with resolution's patches written in must
// be the native object file, the waiting words exactly those the pass
// recorded as forward references, the labels and variables those of the
// native map, and the variables numbered from 16 in the order they first
// appear. A source that does not assemble gives the lines of its errors.
//
//   node tests/web/steps.mjs MODULE TOLVAR FOLDER...

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";

const [modulePath, tolvarPath, ...folders] = process.argv.slice(2);
const tolvar = path.resolve(tolvarPath);
const { default: createTolvar } = await import(path.resolve(modulePath));
const module = await createTolvar();

function sources(folder) {
  return fs.readdirSync(folder, { recursive: true })
    .filter((name) => name.endsWith(".asm"))
    .map((name) => path.join(folder, name))
    .filter((file) => fs.statSync(file).isFile())
    .sort();
}

// The command line's object file, map and error lines for the source.
function runNative(folder, source) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, "prog.asm"), source);
  const run = spawnSync(tolvar, ["-q", "--max-errors=0", "--diagnostics=json", "--map=map.json", "prog.asm"],
    { cwd: folder });
  const diagnostics = JSON.parse(run.stderr.toString("utf8")).diagnostics;
  const read = (name) => (fs.existsSync(path.join(folder, name)) ? fs.readFileSync(path.join(folder, name), "utf8") : "");
  const map = read("map.json");
  return {
    status: run.status,
    words: read("prog.hack").split("\n").filter((line) => line !== "").map((bits) => parseInt(bits, 2)),
    map: map === "" ? null : JSON.parse(map),
    errorLines: diagnostics.filter((d) => d.severity === "error").map((d) => d.line ?? 0),
  };
}

function checkSteps(file, steps, native) {
  assert.equal(steps.status, native.status === 0 ? 0 : 255, `status of ${file}`);
  assert.equal(steps.assembled, native.status === 0, `assembled, of ${file}`);
  assert.deepEqual(steps.errors, native.errorLines, `error lines of ${file}`);
  if (!steps.assembled) return;
  const { map } = native;
  // Each word once, on its line, in address order.
  const words = [];
  const lineOf = [];
  steps.lines.forEach((entry, index) => {
    if (entry === null) return;
    assert.equal(entry[0], words.length, `address on line ${index + 1} of ${file}`);
    words.push(entry[1]);
    lineOf.push(index + 1);
  });
  assert.equal(words.length, native.words.length, `code size of ${file}`);
  assert.equal(steps.code_size, map.code_size, `code size of ${file}`);
  assert.equal(steps.data_size, map.data_size, `data size of ${file}`);
  assert.deepEqual(lineOf, map.instructions.map((i) => i.line), `word lines of ${file}`);
  // The pass's steps in line order; a word waits exactly where a forward
  // reference was recorded.
  const waiting = new Map();
  let lastLine = 0;
  for (const event of steps.pass) {
    assert.ok(event.line > lastLine, `pass steps in line order in ${file}`);
    lastLine = event.line;
    if (event.kind === "forward") {
      assert.equal(lineOf[event.address], event.line, `forward reference's line in ${file}`);
      waiting.set(event.address, event.name);
    } else {
      assert.equal(event.kind, "label");
    }
  }
  words.forEach((word, address) =>
    assert.equal(word === null, waiting.has(address), `word ${address} waits, or not, in ${file}`));
  const symbols = new Map(map.symbols.map((s) => [s.name, s]));
  const labels = steps.pass.filter((e) => e.kind === "label").map((e) => [e.name, e.value, e.line]);
  // The map lists a label where it first appears, which may be a use.
  const mapLabels = map.symbols.filter((s) => s.kind === "label").map((s) => [s.name, s.value, s.line])
    .sort((a, b) => a[2] - b[2]);
  assert.deepEqual(labels, mapLabels, `labels of ${file}`);
  // Resolution: the variables from 16 in order of first appearance, as the
  // map lists them, and each waiting word filled with its name's value.
  const variables = steps.resolution.filter((e) => e.kind === "variable");
  assert.deepEqual(variables.map((e) => e.value), variables.map((_, i) => steps.first_variable + i),
    `variables numbered from 16 in ${file}`);
  assert.equal(steps.first_variable, 16);
  assert.deepEqual(variables.map((e) => e.name),
    map.symbols.filter((s) => s.kind === "variable").map((s) => s.name), `variables' order in ${file}`);
  const patched = [...words];
  for (const event of steps.resolution) {
    if (event.kind !== "patch") continue;
    assert.equal(waiting.get(event.address), event.name, `patch of a waiting word in ${file}`);
    assert.equal(event.value, symbols.get(event.name).value, `patched value in ${file}`);
    assert.equal(event.line, lineOf[event.address], `patched word's line in ${file}`);
    patched[event.address] = event.value;
    waiting.delete(event.address);
  }
  assert.equal(waiting.size, 0, `every waiting word patched in ${file}`);
  assert.deepEqual(patched, native.words, `object code of ${file}`);
}

// The whole document of a small source, by hand.
function checkSmall() {
  const steps = module.steps("@i\nM=1\n(LOOP)\n@END\n0;JMP\n@i\n(END)\n@LOOP\n@SCREEN\n");
  assert.deepEqual(steps.lines, [[0, null], [1, 0xEFC8], null, [2, null], [3, 0xEA87], [4, null], null, [5, 2],
    [6, 16384]]);
  assert.deepEqual(steps.pass, [
    { kind: "forward", line: 1, name: "i", address: 0 },
    { kind: "label", line: 3, name: "LOOP", value: 2 },
    { kind: "forward", line: 4, name: "END", address: 2 },
    { kind: "forward", line: 6, name: "i", address: 4 },
    { kind: "label", line: 7, name: "END", value: 5 },
  ]);
  assert.deepEqual(steps.resolution, [
    { kind: "variable", name: "i", value: 16 },
    { kind: "patch", name: "i", address: 0, line: 1, value: 16 },
    { kind: "patch", name: "i", address: 4, line: 6, value: 16 },
    { kind: "patch", name: "END", address: 2, line: 4, value: 5 },
  ]);
  assert.equal(steps.predefined.length, 23);
  assert.deepEqual(steps.predefined.find(([name]) => name === "KBD"), ["KBD", 24576]);
  assert.equal(steps.assembled, true);
  const failed = module.steps("@1\nD=Q\n(X)\n(X)\n");
  assert.equal(failed.status, 255);
  assert.deepEqual(failed.errors, [2, 4]);
  assert.throws(() => module.steps(42), { name: "TypeError", message: /^tolvar\.steps: the source must be/ });
}

// Sources at the edges, as bytes from a file: each walked as the command
// line assembles it.
const EDGES = [
  ["empty", ""],
  ["only comments and blank lines", "// a\n\n   \t\n// b"],
  ["a label on the last line, no word after it", "@END\n0;JMP\n(END)"],
  ["names used only before their labels", "@A\n@B\n@A\n(A)\n(B)\n"],
  ["a label defined twice", "(A)\n@A\n(A)\n"],
  ["a label named as a predefined symbol", "(SP)\n@SP\n(R15)\n"],
  ["values past 32767", "@32767\n@32768\n@40000\n@99999999999\n"],
  ["CR LF line ends", "// c\r\n@x\r\nM=1\r\n(L)\r\n@L\r\n"],
  ["lone CRs", "@x\rM=1\r(L)\r@L\r"],
  ["bytes that are not UTF-8", Buffer.from([0x2f, 0x2f, 0xff, 0x0a, 0x40, 0x78, 0x0a, 0x28, 0x41, 0xc3, 0x29, 0x0a])],
  ["more words than the ROM holds",
    Array.from({ length: 11000 }, (_, i) => `@n${i % 50}\n(L${i})\n@L${i}\nD=A\n`).join("")],
];

checkSmall();
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "tolvar-steps-"));
let checked = 0;
try {
  for (const [name, text] of EDGES) {
    const source = Buffer.isBuffer(text) ? text : Buffer.from(text);
    checkSteps(name, module.steps(source), runNative(path.join(scratch, "run"), source));
    ++checked;
  }
  for (const folder of folders) {
    if (!fs.existsSync(folder)) {
      console.log(`steps: ${folder} skipped: not there`);
      continue;
    }
    for (const file of sources(folder)) {
      const source = fs.readFileSync(file);
      checkSteps(file, module.steps(source), runNative(path.join(scratch, "run"), source));
      ++checked;
    }
  }
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
console.log(`steps: ${checked} sources, the pass's words and resolution's patches equal the command line's object code`);
