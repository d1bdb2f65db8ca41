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

// The listing's line for each source line: the listing starts with one
// line for each line of the source, in order.
export function listingLines(listing, count) {
  return listing === "" ? [] : listing.split("\n").slice(0, count);
}

// The source lines of the words a compare explains ("address 2, line 10:").
export function differingLines(compare) {
  const lines = new Set();
  for (const match of compare.matchAll(/^address \d+, line (\d+):/gm)) lines.add(Number(match[1]));
  return lines;
}
