// The module's test scripts and machine against the command line: every
// script under the given folders is run by `tolvar --test` from its own
// folder and by tolvar.test() on the same files from memory; the status,
// both outputs, the .out, the results and the JUnit file must be equal,
// byte for byte. The machine is held to what --test writes of the same
// program at the same ticks. A folder that is absent is skipped with its
// reason.
//
//   node tests/web/script.mjs MODULE TOLVAR FOLDER...

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";

const [modulePath, tolvarPath, ...folders] = process.argv.slice(2);
const tolvar = path.resolve(tolvarPath);
const { default: createTolvar } = await import(path.resolve(modulePath));
const module = await createTolvar();

function scripts(folder) {
  return fs.readdirSync(folder, { recursive: true })
    .filter((name) => name.endsWith(".tst"))
    .map((name) => path.join(folder, name))
    .filter((file) => fs.statSync(file).isFile())
    .sort();
}

// The files beside a script, by name, as the script names them.
function filesBeside(folder) {
  const files = {};
  for (const name of fs.readdirSync(folder)) {
    const file = path.join(folder, name);
    if (fs.statSync(file).isFile()) files[name] = fs.readFileSync(file);
  }
  return files;
}

const readText = (file) => (fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "");

// Runs the script named name among files, natively in a fresh copy of
// them, and through the module; both must say and write the same.
function checkBoth(label, name, files, scratch, options = {}) {
  fs.rmSync(scratch, { recursive: true, force: true });
  fs.mkdirSync(scratch);
  for (const [file, bytes] of Object.entries(files)) fs.writeFileSync(path.join(scratch, file), bytes);
  const before = new Set(fs.readdirSync(scratch));
  const args = ["--test", "--results=../results.json", "--junit=../junit.xml"];
  if (options.maxTicks !== undefined) args.push(`--max-ticks=${options.maxTicks}`);
  if (options.quiet) args.push("-q");
  if (options.diagnostics !== undefined) args.push(`--diagnostics=${options.diagnostics}`);
  const native = spawnSync(tolvar, [...args, name], { cwd: scratch, encoding: "utf8" });
  const mine = module.test(files[name], files, { name, ...options });
  assert.equal(mine.status, native.status, `${label}: status`);
  assert.equal(mine.stdout, native.stdout, `${label}: standard output`);
  assert.equal(mine.stderr, native.stderr, `${label}: standard error`);
  assert.equal(mine.text, native.stdout, `${label}: the text --test prints`);
  const written = fs.readdirSync(scratch).filter((file) => !before.has(file));
  assert.ok(written.length <= 1, `${label}: one output file at most, not ${written}`);
  assert.equal(mine.outName, written[0] ?? "", `${label}: the output file's name`);
  assert.equal(mine.out, written.length ? readText(path.join(scratch, written[0])) : "", `${label}: the .out`);
  const results = readText(path.join(scratch, "..", "results.json"));
  assert.deepEqual(mine.results, JSON.parse(results), `${label}: the results`);
  assert.equal(JSON.stringify(mine.results), JSON.stringify(JSON.parse(results)), `${label}: the results' order`);
  assert.equal(mine.junit, readText(path.join(scratch, "..", "junit.xml")), `${label}: the JUnit file`);
  assert.equal(mine.outcome, JSON.parse(results).scripts?.[0]?.outcome ?? mine.outcome, `${label}: the outcome`);
  return mine;
}

// A program and its script of my own, that passes as written and fails
// at the row of its first wrong value once one instruction is changed.
const ADD = "// RAM[2] = RAM[0] + RAM[1]\n@R0\nD=M\n@R1\nD=D+M\n@R2\nM=D\n(END)\n@END\n0;JMP\n";
const ADD_TST = "load Add.asm,\noutput-file Add.out,\ncompare-to Add.cmp,\n" +
  "output-list RAM[0]%D2.6.2 RAM[1]%D2.6.2 RAM[2]%D2.6.2;\n" +
  "set RAM[0] 2, set RAM[1] 3, repeat 10 { ticktock; } output;\n" +
  "set PC 0, set RAM[0] -7, set RAM[1] 4, repeat 10 { ticktock; } output;\n";
const ADD_CMP = "|  RAM[0]  |  RAM[1]  |  RAM[2]  |\r\n|       2  |       3  |       5  |\r\n" +
  "|      -7  |       4  |      -3  |";

function ownCases() {
  return [
    { label: "Add passes", name: "Add.tst", files: { "Add.asm": ADD, "Add.tst": ADD_TST, "Add.cmp": ADD_CMP },
      outcome: "passed" },
    { label: "Add broken", name: "Add.tst",
      files: { "Add.asm": ADD.replace("D=D+M", "D=D-M"), "Add.tst": ADD_TST, "Add.cmp": ADD_CMP }, outcome: "failed" },
    { label: "Add stopped", name: "Add.tst", options: { maxTicks: 15 },
      files: { "Add.asm": ADD, "Add.tst": ADD_TST, "Add.cmp": ADD_CMP }, outcome: "stopped" },
    { label: "a script error", name: "Typo.tst", options: { diagnostics: "gnu" },
      files: { "Add.asm": ADD, "Typo.tst": "load Add.asm,\ntickrock;\n" }, outcome: "error" },
    { label: "a program error", name: "Bad.tst",
      files: { "Bad.asm": "@1\nD=Q\n", "Bad.tst": "load Bad.asm, ticktock;\n" }, outcome: "error" },
    { label: "a file not there", name: "Lost.tst", options: { quiet: true },
      files: { "Lost.tst": "load Lost.asm;\n" }, outcome: "error" },
  ];
}

// The machine at each of a few points of the program, as --test writes
// it, and as tolvar.machine() gives it after the same ticks.
const COLUMNS = ["time", "PC", "A", "D", ...Array.from({ length: 16 }, (_, i) => `RAM[${i}]`), "RAM[256]",
  "RAM[16384]", "RAM[24575]"];
const POINTS = [0, 1, 2, 3, 10, 99, 1000, 5000, 77777];

function machineScript(hackName) {
  let script = `load ${hackName},\noutput-file State.out,\n` +
    `output-list ${COLUMNS.map((c) => `${c}%D1.12.1`).join(" ")};\n`;
  let at = 0;
  for (const point of POINTS) {
    if (point > at) script += `repeat ${point - at} { ticktock; }\n`;
    script += "output;\n";
    at = point;
  }
  return script;
}

function signed(word) {
  return word >= 0x8000 ? word - 0x10000 : word;
}

function stateOf(machine) {
  const ram = machine.ram;
  return [machine.time, machine.pc, signed(machine.a), signed(machine.d),
    ...Array.from({ length: 16 }, (_, i) => signed(ram[i])), signed(ram[256]), signed(ram[16384]),
    signed(ram[24575])];
}

function checkMachine(file, scratch) {
  const hack = fs.readFileSync(file);
  const name = path.basename(file);
  fs.rmSync(scratch, { recursive: true, force: true });
  fs.mkdirSync(scratch);
  fs.writeFileSync(path.join(scratch, name), hack);
  fs.writeFileSync(path.join(scratch, "State.tst"), machineScript(name));
  const native = spawnSync(tolvar, ["--test", "-q", "State.tst"], { cwd: scratch, encoding: "utf8" });
  assert.equal(native.status, 0, `${name}: ${native.stderr}`);
  const rows = fs.readFileSync(path.join(scratch, "State.out"), "utf8").trim().split("\n").slice(1)
    .map((row) => row.split("|").slice(1, -1).map(Number));
  // Run in one go, in steps of one and in runs of uneven length: the
  // machine is the same whichever way it is driven.
  const whole = module.machine(hack), single = module.machine(hack), uneven = module.machine(hack);
  let at = 0;
  POINTS.forEach((point, i) => {
    whole.step(point - at);
    for (let n = at; n < point && n < at + 3000; ++n) single.step();
    for (let left = point - at, size = 1; left > 0; left -= Math.min(left, size), size = size * 3 + 1) {
      assert.deepEqual(uneven.run(Math.min(left, size)), { ticks: Math.min(left, size), stop: "ticks" });
    }
    at = point;
    assert.deepEqual(stateOf(whole), rows[i], `${name} at tick ${point}`);
    assert.deepEqual(stateOf(uneven), rows[i], `${name} at tick ${point}, in uneven runs`);
    if (single.time === point) assert.deepEqual(stateOf(single), rows[i], `${name} at tick ${point}, a step at a time`);
  });
  for (const m of [whole, single, uneven]) m.free();
  return hack;
}

// Breakpoints stop before their word (not the first of a run), a watch
// after the word that changes its RAM word; reset keeps the program.
function checkStops() {
  const { hack } = module.assemble(ADD.replace("@END\n0;JMP", "@R2\nM=M+1\n@END\n0;JMP"), {});
  const machine = module.machine(hack);
  machine.ram[0] = 4;
  machine.ram[1] = 5;
  machine.setBreakpoint(6);
  assert.deepEqual(machine.run(100), { ticks: 6, stop: "breakpoint" });
  assert.equal(machine.pc, 6);
  assert.equal(machine.ram[2], 9);
  assert.deepEqual(machine.run(100), { ticks: 4, stop: "breakpoint" }, "going on from a breakpoint");
  assert.equal(machine.ram[2], 10);
  machine.clearBreakpoints();
  machine.watch = 2;
  assert.deepEqual(machine.run(100), { ticks: 2, stop: "watch" });
  assert.equal(machine.ram[2], 11);
  machine.watch = null;
  assert.deepEqual(machine.run(100), { ticks: 100, stop: "ticks" });
  machine.reset();
  assert.deepEqual([machine.pc, machine.a, machine.d, machine.time, machine.ram[0]], [0, 0, 0, 0, 0]);
  assert.equal(machine.rom[1], 0xfc10, "the ROM is kept");
  machine.a = 0x8001;
  machine.pc = 0x8003;
  assert.deepEqual([machine.a, machine.pc], [0x8001, 3], "A is 16 bits, the PC 15");
  machine.load([0x7fff]);
  assert.deepEqual([machine.rom[0], machine.rom[1]], [0x7fff, 0]);
  machine.free();
  assert.throws(() => module.machine("0000000000000001\r\n000000000000001\n"), /line 2 of the program is not 16 binary digits/);
  assert.throws(() => module.machine(7), TypeError);
  assert.throws(() => module.machine([]).step(-1), RangeError);
  assert.throws(() => module.test("", {}, { maxTicks: 0 }), RangeError);
  assert.throws(() => module.test("", {}, { speed: 1 }), /there is no option "speed"/);
}

// What a caller may get wrong, refused rather than taken as something
// else: an address past ROM or RAM (a breakpoint at 32768 was one at 0, a
// watch at 24577 none, though the machine said it watched it), a count
// no double holds exactly, a register or a word of the program that is
// no word (a PC of "abc" was 0), a name cut at a NUL (a file "A.asm\0.hack"
// was A.asm), files in a Map (which has no entries of its own: none were
// given), a machine used after it was freed.
function checkRefused() {
  const machine = module.machine("0000000000000001\n1110111111001000\n");
  const refused = [
    [() => machine.setBreakpoint(32768), RangeError, /setBreakpoint takes an address from 0 to 32767, not 32768/],
    [() => machine.setBreakpoint(-1), RangeError, /not -1/],
    [() => { machine.watch = 24577; }, RangeError, /watch takes an address from 0 to 24576, not 24577/],
    [() => { machine.watch = "2"; }, RangeError, /not "2"/],
    [() => machine.step(2 ** 53 + 2), RangeError, /step takes a whole number/],
    [() => machine.run(1e20), RangeError, /run takes a whole number/],
    [() => { machine.pc = "abc"; }, RangeError, /the PC takes a word, a whole number from -32768 to 65535, not "abc"/],
    [() => { machine.a = 1.5; }, RangeError, /A takes a word/],
    [() => { machine.d = 65536; }, RangeError, /D takes a word/],
    [() => module.machine([0, 70000]), RangeError, /word 1 of the program is not a word: 70000/],
    [() => module.test("load A.asm,", { "A.asm\0.hack": "@1\n" }), RangeError, /the file name "A.asm\\u0000.hack" holds a NUL/],
    [() => module.test("", {}, { name: "A\0.tst" }), TypeError, /the option "name" must be a file name/],
    [() => module.test("load A.asm,", new Map([["A.asm", "@1\n"]])), TypeError, /the files must be an object of names and texts, not Map/],
  ];
  for (const [call, kind, message] of refused) assert.throws(call, (error) => error instanceof kind && message.test(error.message));
  assert.equal(machine.watch, null, "a refused watch leaves none");
  machine.setBreakpoint(1);
  assert.deepEqual(machine.run(5), { ticks: 1, stop: "breakpoint" }, "a refused breakpoint sets none at 0");
  machine.watch = 24576;
  assert.equal(machine.watch, 24576);
  machine.free();
  for (const call of [() => machine.step(1), () => machine.pc, () => machine.ram, () => machine.free()]) {
    assert.throws(call, /this machine has been freed/);
  }
}

// The files of a script, as the runner reads it: comments name none.
function checkNames() {
  const script = "// load Other.asm, compare-to Other.cmp\n/* output-file X.out */ load Mult.asm,\n" +
    "output-file Mult.out, compare-to Mult.cmp, output-list RAM[0]%D1.6.1;\n" +
    "repeat 2 { load Second.hack, ticktock; } echo \"load Echo.asm\";";
  assert.deepEqual(module.testNames(script), {
    load: ["Mult.asm", "Second.hack"], compareTo: ["Mult.cmp"], outputFile: ["Mult.out"],
  });
  assert.deepEqual(module.testNames("load A.asm, ticktoc; load B.asm,"), { load: ["A.asm"], compareTo: [], outputFile: [] },
    "none past the script's error");
  assert.throws(() => module.testNames(7), TypeError);
}

// A run that ran out of memory (a script writing rows for ever) must
// leave nothing to the next: that one ran the files of the run before.
async function checkAfterOutOfMemory() {
  const fresh = await createTolvar();
  const program = (n) => `@${n}\nD=A\n@0\nM=D\n(L)\n@L\n0;JMP\n`;
  assert.throws(() => fresh.test("load A.asm, output-file A.out, output-list RAM[0]%D1.6.1; repeat { ticktock; output; }",
    { "A.asm": program(7) }, { name: "A.tst" }));
  const next = fresh.test("load A.asm, output-file A.out, output-list RAM[0]%D1.6.1; repeat 4 { ticktock; } output;",
    { "A.asm": program(9) }, { name: "A.tst" });
  assert.equal(next.out, "| RAM[0] |\n|      9 |\n", "the run after one that ran out of memory runs its own files");
}

function checkMemoryFlat() {
  const files = { "Add.asm": ADD, "Add.tst": ADD_TST, "Add.cmp": ADD_CMP };
  const both = (times) => {
    for (let i = 0; i < times; ++i) {
      module.test(ADD_TST, files, { name: "Add.tst" });
      module.machine("0000000000000000\n").free();
    }
  };
  both(10);
  const first = module.memoryInUse();
  both(300);
  // The allocator's count moves by a word or two as a machine's large
  // blocks land in other places; a leak of a byte a run would pass 300.
  const grown = module.memoryInUse() - first;
  assert.ok(grown < 300, `memory in use grew by ${grown} bytes over 300 scripts and machines`);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "tolvar-web-test-"));
let count = 0;
let programs = 0;
try {
  for (const folder of folders) {
    if (!fs.existsSync(folder)) {
      console.log(`script: skipped ${folder}: it is not there (the course's scripts are kept beside the repository)`);
      continue;
    }
    for (const file of scripts(folder)) {
      checkBoth(file, path.basename(file), filesBeside(path.dirname(file)), path.join(scratch, "run"));
      ++count;
    }
    for (const file of fs.readdirSync(folder).filter((name) => name.endsWith(".hack")).sort()) {
      checkMachine(path.join(folder, file), path.join(scratch, "run"));
      ++programs;
    }
  }
  for (const own of ownCases()) {
    const result = checkBoth(own.label, own.name, own.files, path.join(scratch, "run"), own.options);
    assert.equal(result.outcome, own.outcome, `${own.label}: the outcome`);
    if (own.label === "Add broken") {
      assert.match(result.text, /failed at line 2 of Add.cmp/);
      // Indented, so that no line of it reads as the closing count of a run.
      console.log(`script: what test() printed for a broken Add:\n${result.text.trimEnd().replace(/^/gm, "    ")}`);
    }
    ++count;
  }
  checkMachine(writeAddHack(scratch), path.join(scratch, "run"));
  ++programs;
  checkStops();
  checkRefused();
  checkNames();
  checkMemoryFlat();
  await checkAfterOutOfMemory();
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}

function writeAddHack(folder) {
  const file = path.join(folder, "Add.hack");
  fs.writeFileSync(file, module.assemble(ADD, {}).hack);
  return file;
}

console.log(`script: ${count} scripts run by test() equal --test's, byte for byte; ` +
  `the machine equals --test's on ${programs} programs`);
