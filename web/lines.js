// The assembler's lines and byte columns, and what the page shows by line.
// The assembler ends a line at a line feed only: a lone CR stays inside its
// line, and a CR before a feed is part of the line end. Its columns count
// UTF-8 bytes from 1; the editor counts UTF-16 units from 0.

// The UTF-16 offset in a line of the byte column of a record.
export function offsetOfByteColumn(line, column) {
  let bytes = 1;
  for (let offset = 0; offset < line.length; ) {
    if (bytes >= column) return offset;
    const code = line.codePointAt(offset);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    offset += code >= 0x10000 ? 2 : 1;
  }
  return line.length;
}

// The word of each line that has one, from the object file and the line
// of each word: a Map from line to { address, word }.
export function wordsByLine(hack, wordLines) {
  const words = hack.split("\n");
  const byLine = new Map();
  wordLines.forEach((line, address) => byLine.set(line, { address, word: words[address] }));
  return byLine;
}

// The words of the last run that assembled that still stand beside their
// lines: only where a line's text is the text it had in that run.
export function keptWords(words, textsThen, textsNow) {
  const kept = new Map();
  for (const [line, word] of words) {
    if (line <= textsNow.length && textsThen[line - 1] === textsNow[line - 1]) kept.set(line, word);
  }
  return kept;
}

// The listing's row for each source line: its first rows, as many as the
// run's records say are source lines.
export function listingLines(listing, rows) {
  return listing === "" ? [] : listing.split("\n", rows);
}

// The source lines of the words a compare explains, from its records.
export function differingLines(records) {
  return new Set((records?.differences ?? []).map((d) => d.line));
}

// What a difference in length comes to, from the compare's records, or ""
// when the lengths agree.
export function lengthDifference(records, objectName, referenceName) {
  if (!records?.differences || records.assembled === records.expected) return "";
  const words = (n) => `${n} word${n === 1 ? "" : "s"}`;
  const more = records.assembled > records.expected;
  const by = Math.abs(records.assembled - records.expected);
  return `${objectName} has ${words(records.assembled)} and ${referenceName} ${words(records.expected)}: ` +
    `${words(by)} ${more ? "extra" : "missing"} at the end`;
}

// The text a compare entry begins with, as the records give it.
export function differencePrefix(difference) {
  return `address ${difference.address}, line ${difference.line}:`;
}

// Where a message quotes a text longer than this, the middle is cut.
export const LONGEST_QUOTE = 60;

// A message as the page shows it: a CR that does not end a line as ␍,
// and a long quoted text cut short with "…".
export function shownMessage(message) {
  return message.replace(/\r/g, "␍").replace(/"([^"]*)"/g, (quoted, inner) => {
    const points = [...inner];
    return points.length <= LONGEST_QUOTE ? quoted : `"${points.slice(0, LONGEST_QUOTE - 1).join("")}…"`;
  });
}

// Whether the first bytes of a file are those of something other than
// text: a NUL, which no text holds, or another control byte where text
// has few.
export function looksBinary(bytes) {
  const head = bytes.subarray(0, 8192);
  let controls = 0;
  for (const byte of head) {
    if (byte === 0) return true;
    if (byte < 0x20 && byte !== 0x09 && byte !== 0x0a && byte !== 0x0d && byte !== 0x0c) ++controls;
  }
  return controls * 20 > head.length;
}

// The text of a file's bytes, with U+FFFD where they are not UTF-8, and
// whether they all were.
export function decodeSource(bytes) {
  try {
    return { text: new TextDecoder("utf-8", { fatal: true }).decode(bytes), valid: true };
  } catch {
    return { text: new TextDecoder("utf-8").decode(bytes), valid: false };
  }
}

// The first problems are drawn, the rest counted.
export const DRAWN_PROBLEMS = 1000;
