// The worker's answer for the page, in Node, with a stand-in for the module
// that records what it was asked.
//
//   node --test web/test/reply.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { failureText, pageReply } from "../reply.js";

function standIn(problem) {
  const asked = [];
  return {
    asked,
    referenceProblem: (reference, name) => (problem ? `Could not read reference file "${name}": ${problem}` : ""),
    assemble(text, options) {
      asked.push(options);
      return {
        status: 0, hack: "0000000000000001\n", diagnostics: [],
        map: options.map ? { code_size: 1, instructions: [{ line: 3 }], symbols: [{ name: "x" }] } : null,
      };
    },
  };
}

test("a bad reference is the compare's problem, and the source is assembled without it", () => {
  const tolvar = standIn("line 1 is not 16 binary digits");
  const reply = pageReply(tolvar, "@1\n", { name: "a.asm", reference: "hello\n", referenceName: "Theirs.hack" });
  assert.equal(reply.referenceProblem, 'Could not read reference file "Theirs.hack": line 1 is not 16 binary digits');
  assert.equal(tolvar.asked.length, 1);
  assert.equal(tolvar.asked[0].reference, undefined);
  assert.equal(tolvar.asked[0].map, true);
});

test("a good reference goes with the source, and the map comes back as lines", () => {
  const tolvar = standIn("");
  const reply = pageReply(tolvar, "@1\n", { reference: "0000000000000001\n" });
  assert.equal(reply.referenceProblem, "");
  assert.equal(tolvar.asked[0].reference, "0000000000000001\n");
  assert.deepEqual([...reply.wordLines], [3]);
  assert.equal(reply.codeSize, 1);
  assert.deepEqual(reply.symbols, [{ name: "x" }]);
  assert.equal("map" in reply, false);
});

test("a run that threw is said as the page says it", () => {
  const exit = { name: "ExitStatus", message: "Program terminated with exit(-1)" };
  const cases = [
    [new WebAssembly.RuntimeError("Aborted(). Build with -s ASSERTIONS=1 for more info."), "the assembler ran out of memory"],
    [exit, "the assembler ran out of memory"],
    [new RangeError("Cannot enlarge memory arrays"), "the assembler ran out of memory"],
    [new TypeError("x is not a function"), "the assembler failed: x is not a function"],
    ["odd", "the assembler failed: odd"],
  ];
  for (const [error, text] of cases) assert.equal(failureText(error), text);
});
