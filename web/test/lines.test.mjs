// The page's reading of the assembler's lines, columns and records, in
// Node: each function over a table of cases, the awkward ones among them.
//
//   node --test web/test/lines.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  LONGEST_QUOTE, decodeSource, differencePrefix, differingLines, keptWords, lengthDifference,
  listingLines, looksBinary, offsetOfByteColumn, shownMessage, wordsByLine,
} from "../lines.js";

test("a byte column is the UTF-16 offset of its character", () => {
  const cases = [
    ["@x", 1, 0], ["@x", 2, 1], ["@x", 3, 2], ["@x", 9, 2],
    ["é@x", 3, 1], ["é@x", 2, 1],            // two bytes for é, one unit
    ["€x", 4, 1],                            // three bytes for €
    ["😀x", 5, 2],                           // four bytes, a surrogate pair
    ["a\rb", 3, 2],                          // a lone CR is a byte like any
    ["", 1, 0],
  ];
  for (const [line, column, offset] of cases) {
    assert.equal(offsetOfByteColumn(line, column), offset, `${JSON.stringify(line)} column ${column}`);
  }
});

test("each line with a word gets its word and address", () => {
  const words = wordsByLine("0000000000000001\n1110110000010000\n", Int32Array.from([2, 4]));
  assert.deepEqual([...words], [[2, { address: 0, word: "0000000000000001" }], [4, { address: 1, word: "1110110000010000" }]]);
  assert.equal(wordsByLine("", []).size, 0);
});

test("greyed words stay only beside lines as they were", () => {
  const words = new Map([[1, { address: 0 }], [2, { address: 1 }], [3, { address: 2 }]]);
  const kept = (then, now) => [...keptWords(words, then, now).keys()];
  assert.deepEqual(kept(["@1", "D=A", "M=D"], ["@1", "D=A", "M=D"]), [1, 2, 3]);
  assert.deepEqual(kept(["@1", "D=A", "M=D"], ["@1", "D=Q", "M=D"]), [1, 3]);
  // Another file of as many lines keeps nothing that differs.
  assert.deepEqual(kept(["@1", "D=A", "M=D"], ["@3", "D=Q", "@4"]), []);
  // Lines taken away take their words.
  assert.deepEqual(kept(["@1", "D=A", "M=D"], ["@1"]), [1]);
});

test("the listing's rows for source lines are as many as the records say", () => {
  const listing = "    0     1  @1\n    1  EC10  D=A\n\nsymbols\n";
  assert.deepEqual(listingLines(listing, 2), ["    0     1  @1", "    1  EC10  D=A"]);
  assert.deepEqual(listingLines(listing, 0), []);
  assert.deepEqual(listingLines("", 5), []);
});

test("the lines that differ come from the compare's records", () => {
  assert.deepEqual([...differingLines({ differences: [{ address: 0, line: 2 }, { address: 5, line: 9 }] })], [2, 9]);
  assert.deepEqual([...differingLines(null)], []);
  assert.deepEqual([...differingLines({ listingRows: 3 })], []);
  assert.equal(differencePrefix({ address: 12, line: 40 }), "address 12, line 40:");
});

test("a difference in length is said in words", () => {
  const cases = [
    [{ assembled: 3, expected: 4, differences: [] }, "a.hack has 3 words and b.hack 4 words: 1 word missing at the end"],
    [{ assembled: 5, expected: 1, differences: [] }, "a.hack has 5 words and b.hack 1 word: 4 words extra at the end"],
    [{ assembled: 4, expected: 4, differences: [{ address: 0, line: 1 }] }, ""],
    [{ listingRows: 4 }, ""],
    [null, ""],
  ];
  for (const [records, text] of cases) assert.equal(lengthDifference(records, "a.hack", "b.hack"), text);
});

test("messages show a lone CR as ␍ and cut long quotes", () => {
  const long = "x".repeat(LONGEST_QUOTE + 20);
  const cases = [
    ['"1\r@2" is not a valid number', '"1␍@2" is not a valid number'],
    [`"${long}" is a variable`, `"${"x".repeat(LONGEST_QUOTE - 1)}…" is a variable`],
    [`"${"x".repeat(LONGEST_QUOTE)}" fits`, `"${"x".repeat(LONGEST_QUOTE)}" fits`],
    // A cut never splits a character that takes two UTF-16 units.
    [`"${"😀".repeat(LONGEST_QUOTE + 1)}"`, `"${"😀".repeat(LONGEST_QUOTE - 1)}…"`],
    ["no quotes\r", "no quotes␍"],
  ];
  for (const [message, shown] of cases) assert.equal(shownMessage(message), shown);
});

test("files that are not text are told from text", () => {
  const bytes = (...values) => Uint8Array.from(values);
  const cases = [
    [new TextEncoder().encode("@1\r\nD=A\t// x\f\n"), false],
    [bytes(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13), true],
    [bytes(0x40, 0x31, 0x00), true],
    [bytes(...new TextEncoder().encode("@1\n".repeat(30)), 0x1b), false],  // one ESC in text
    [bytes(1, 2, 3, 4, 5, 6, 7, 8), true],
    [new Uint8Array(0), false],
  ];
  for (const [given, binary] of cases) assert.equal(looksBinary(given), binary, String(given.slice(0, 8)));
});

test("a source's bytes decode with replacement marks where they are not UTF-8", () => {
  assert.deepEqual(decodeSource(new TextEncoder().encode("@é\n")), { text: "@é\n", valid: true });
  assert.deepEqual(decodeSource(Uint8Array.from([0x40, 0xe9, 0x0a])), { text: "@\ufffd\n", valid: false });
  assert.deepEqual(decodeSource(Uint8Array.from([0x44, 0x3d, 0xe2, 0x82])), { text: "D=\ufffd", valid: false });
});
