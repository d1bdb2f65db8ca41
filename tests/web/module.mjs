// The browser module against the command line: every source of the given
// folders under each set of options, assembled by both; each text of the
// module must equal what the command line wrote, byte for byte, and 10,000
// calls must leave memory where the first left it.
//
//   node tests/web/module.mjs MODULE TOLVAR FOLDER...

import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";

const [modulePath, tolvarPath, ...folders] = process.argv.slice(2);
const tolvar = path.resolve(tolvarPath);
const { default: createTolvar } = await import(path.resolve(modulePath));
const module = await createTolvar();

// Each set of options, for the module and as the command line's arguments.
// A reference is taken from beside the source, or from the command line's
// own object file, as it is or with one word changed and the last dropped.
const OPTION_SETS = [
  { options: {}, args: [] },
  { options: { listing: true }, args: ["-l"] },
  { options: { listing: "dec" }, args: ["-ld"] },
  { options: { listing: "hex" }, args: ["-lh"] },
  { options: { warn: true, maxErrors: 0 }, args: ["--warn", "--max-errors=0"] },
  { options: { warn: true, maxErrors: 3, listing: true, name: "Other.asm" },
    args: ["--warn", "--max-errors=3", "-l"] },
  { options: { profile: true }, args: ["--profile"] },
  { options: { profile: 2, warn: true }, args: ["--profile=2", "--warn"] },
  { reference: "same", args: [] },
  { reference: "changed", options: { profile: true }, args: ["--profile"] },
  { reference: "changed", bytes: true, args: [] },
  { reference: "not an object file", args: [] },
];

function sources(folder) {
  return fs.readdirSync(folder, { recursive: true })
    .filter((name) => name.endsWith(".asm"))
    .map((name) => path.join(folder, name))
    .filter((file) => fs.statSync(file).isFile())
    .sort();
}

const utf8 = (bytes) => new TextDecoder("utf-8").decode(bytes);
const readIfThere = (file) => (fs.existsSync(file) ? fs.readFileSync(file) : null);

const STATUS_LINES = /^(Assembling .* to .*|Code size = .*|Data size = .*)\n/gm;

function runNative(folder, name, source, args, reference) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, name), source);
  // Not quiet, for the line of a compare that matches; the status lines
  // the module has no text for are taken out below.
  const all = [...args];
  if (reference !== null) {
    fs.writeFileSync(path.join(folder, "ref.hack"), reference);
    all.push("--check=ref.hack");
  }
  all.push("--diagnostics=json", "--map=map.json", name);
  const run = spawnSync(tolvar, all, { cwd: folder });
  if (run.stderr.length === 0) throw new Error(`no diagnostics from ${all.join(" ")}: ${run.stdout}`);
  const stem = name.replace(/\.asm$/, "");
  const map = readIfThere(path.join(folder, "map.json"));
  return {
    status: run.status,
    stdout: utf8(run.stdout).replace(STATUS_LINES, ""),
    hack: utf8(readIfThere(path.join(folder, stem + ".hack")) ?? new Uint8Array()),
    listing: utf8(readIfThere(path.join(folder, stem + ".lst")) ?? new Uint8Array()),
    diagnostics: JSON.stringify(JSON.parse(utf8(run.stderr)).diagnostics),
    map: map === null || map.length === 0 ? null : JSON.parse(utf8(map)),
  };
}

function changed(hack) {
  const lines = hack.split("\n").filter((line) => line !== "");
  if (lines.length === 0) return "0000000000000000\n";
  const middle = lines.length >> 1;
  lines[middle] = lines[middle].replace(/.$/, (bit) => (bit === "0" ? "1" : "0"));
  if (lines.length > 1) lines.pop();
  return lines.join("\n") + "\n";
}

function referenceFor(kind, file, plainHack) {
  if (kind === undefined) return null;
  if (kind === "not an object file") return "0101\n";
  const beside = readIfThere(file.replace(/\.asm$/, ".hack"));
  const hack = beside !== null ? utf8(beside) : plainHack;
  return kind === "same" ? hack : changed(hack);
}

function checkSource(file, scratch) {
  const source = fs.readFileSync(file);
  const plain = runNative(scratch, "prog.asm", source, [], null);
  for (const set of OPTION_SETS) {
    const options = { ...set.options, map: true };
    const reference = referenceFor(set.reference, file, plain.hack);
    // A reference is read as a file is, as bytes, or as a string.
    if (reference !== null) options.reference = set.bytes ? Buffer.from(reference) : reference;
    const name = options.name ?? "prog.asm";
    const native = runNative(scratch, name, source, set.args, reference);
    const web = module.assemble(source, options);
    const what = `${file} with ${JSON.stringify(set)}`;
    assert.equal(web.status, native.status, `status of ${what}`);
    assert.equal(web.hack, native.hack, `object file of ${what}`);
    assert.equal(web.listing, native.listing, `listing of ${what}`);
    assert.equal(web.compare + web.profile, native.stdout, `compare and profile of ${what}`);
    assert.equal(JSON.stringify(web.diagnostics), native.diagnostics, `diagnostics of ${what}`);
    assert.deepEqual(web.map, native.map, `map of ${what}`);
  }
}

// The UTF-8 of a string is its source: a name outside ASCII in a message
// and a column counted in bytes.
function checkStringSource() {
  const text = "@é\nD=Q\n";
  const fromString = module.assemble(text, { maxErrors: 0 });
  const fromBytes = module.assemble(new TextEncoder().encode(text), { maxErrors: 0 });
  assert.deepEqual(fromString, fromBytes);
  assert.equal(fromString.status, 255);
  assert.equal(fromString.diagnostics.length, 2);
}


// Every value the command line would refuse is refused by name, with the
// kind of error a script can tell apart; the text and the reference are
// a string or bytes, nothing else.
const REFUSED = [
  [{ maxErrors: -1 }, RangeError, /"maxErrors"/],
  [{ maxErrors: NaN }, RangeError, /"maxErrors"/],
  [{ maxErrors: 2.5 }, RangeError, /"maxErrors"/],
  [{ maxErrors: "5" }, TypeError, /"maxErrors"/],
  [{ profile: 0 }, RangeError, /"profile"/],
  [{ profile: -3 }, RangeError, /"profile"/],
  [{ profile: "x" }, TypeError, /"profile"/],
  [{ warn: "yes" }, TypeError, /"warn"/],
  [{ listing: 1 }, TypeError, /"listing"/],
  [{ listing: "oct" }, RangeError, /"listing"/],
  [{ map: 1 }, TypeError, /"map"/],
  [{ name: 7 }, TypeError, /"name"/],
  [{ reference: 12 }, TypeError, /"reference"/],
  [{ reference: new ArrayBuffer(4) }, TypeError, /"reference"/],
  [{ reference: null }, TypeError, /"reference"/],
  [{ colour: true }, TypeError, /"colour"/],
];

function checkRefusals() {
  for (const [options, kind, names] of REFUSED) {
    assert.throws(() => module.assemble("@1\n", options), (error) => error instanceof kind && names.test(error.message),
      `${JSON.stringify(options)} is refused with a ${kind.name} that names the option`);
  }
  for (const text of [undefined, null, 12, new ArrayBuffer(4)]) {
    assert.throws(() => module.assemble(text, {}), (error) => error instanceof TypeError && /source/.test(error.message),
      `a source of ${String(text)} is refused`);
  }
  assert.throws(() => module.assemble("@1\n", "warn"), TypeError);
  // What the command line takes is taken.
  for (const options of [{ maxErrors: 0 }, { maxErrors: 2 ** 40 }, { profile: 3 }, { listing: "hex" }, { warn: false }]) {
    assert.equal(module.assemble("@1\n", options).status, 0, JSON.stringify(options));
  }
}

// The map is made only when asked for; the records of the listing and the
// compare are the entries of their texts.
function checkMapAndRecords() {
  const text = "(LOOP)\n@LOOP\n0;JMP\nD=M\n";
  assert.equal(module.assemble(text, {}).map, null);
  assert.equal(module.assemble(text, { map: false }).map, null);
  assert.equal(module.assemble(text, { map: true }).map.code_size, 3);
  const listed = module.assemble(text, { listing: true });
  assert.equal(listed.records.listingRows, 4);
  assert.deepEqual(listed.listing.split("\n").slice(0, 5),
    ["    0        (LOOP)", "    0     0  @LOOP", "    1  EA87  0;JMP", "    2  FC10  D=M", ""]);
  const reference = "0000000000000001\n1110101010000111\n1111110010010000\n0000000000000000\n";
  for (const given of [reference, Buffer.from(reference), new TextEncoder().encode(reference)]) {
    const run = module.assemble(text, { reference: given, referenceName: "Given.hack", name: "Mine.asm" });
    assert.equal(run.status, 1);
    assert.match(run.compare, /^Mine\.hack differs from Given\.hack: 2 of 3 words differ\n/);
    const entries = [...run.compare.matchAll(/^address (\d+), line (\d+):/gm)]
      .map(([, address, line]) => ({ address: Number(address), line: Number(line) }));
    assert.deepEqual(run.records.differences, entries);
    assert.deepEqual(run.records.differences, [{ address: 0, line: 2 }, { address: 2, line: 4 }]);
    assert.equal(run.records.assembled, 3);
    assert.equal(run.records.expected, 4);
  }
  assert.equal(module.assemble("D=Q\n", { reference }).records, null);
  const bad = module.assemble(text, { reference: "hello\n", referenceName: "Mine.hack" });
  assert.equal(bad.status, 255);
  assert.equal(bad.diagnostics[0].message, 'Could not read reference file "Mine.hack": line 1 is not 16 binary digits');
  assert.equal(module.referenceProblem("hello\n", "Mine.hack"), bad.diagnostics[0].message);
  assert.equal(module.referenceProblem(Buffer.from(reference), "Mine.hack"), "");
}

function checkMemoryFlat() {
  const source = fs.readFileSync(sources(folders[0])[0]);
  const options = { warn: true, maxErrors: 0, listing: true, profile: true };
  module.assemble(source, options);
  module.assemble("D=Q\n@x\n(x)\n", options);
  const first = module.memoryInUse();
  for (let i = 0; i < 10000; ++i) {
    module.assemble(i % 2 ? source : "D=Q\n@x\n(x)\n", options);
  }
  module.assemble("D=Q\n@x\n(x)\n", options);
  assert.equal(module.memoryInUse(), first, "memory in use after 10,000 calls");
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "tolvar-web-"));
let count = 0;
try {
  for (const folder of folders) {
    for (const file of sources(folder)) {
      checkSource(file, path.join(scratch, "run"));
      ++count;
    }
  }
  checkStringSource();
  checkRefusals();
  checkMapAndRecords();
  checkMemoryFlat();
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
console.log(`module: ${count} sources under ${OPTION_SETS.length} option sets ` +
            "equal the command line's; memory flat over 10,000 calls");
