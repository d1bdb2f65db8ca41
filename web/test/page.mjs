// The page in Debian's Chromium, headless, opened from disk: typing with
// its problems, a fix, the object code, a compare, a program of 30,000
// lines, the keyboard alone, dark colours and 200% zoom; a worker that
// runs out of memory, bad and good references, files that are too large,
// not text or not UTF-8, a hundred thousand errors, axe-core's rules, and
// the time from a key to the object code on a 57,189-line program; no
// request may leave the page. Screenshots go to BUILD_FOLDER/screenshots.
//
//   node test/page.mjs BUILD_FOLDER LARGE_PROGRAM.asm [CHECK...]
import { chromium } from "playwright-core";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const build = path.resolve(process.argv[2]);
const largeProgram = path.resolve(process.argv[3]);
const pageUrl = pathToFileURL(path.join(build, "tolvar.html")).href;
const shots = path.join(build, "screenshots");
fs.mkdirSync(shots, { recursive: true });

const pageBytes = fs.statSync(path.join(build, "tolvar.html")).size;
assert.ok(pageBytes <= 1 << 20, `the page is ${pageBytes} bytes, more than 1 MiB`);

const TIMEOUT = 20000;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox"],
});

const requests = [];
async function openPage(contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...contextOptions });
  const page = await context.newPage();
  page.setDefaultTimeout(TIMEOUT);
  page.on("request", (request) => {
    const url = request.url();
    if (url !== pageUrl && !url.startsWith("blob:") && !url.startsWith("data:")) requests.push(url);
  });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  await page.goto(pageUrl);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await assembled(page);
  return { page, errors };
}

async function assembled(page) {
  await page.waitForFunction(() => /^Assembled|no object code/.test(document.getElementById("status").textContent));
}

const status = (page) => page.locator("#status").textContent();
const source = (page) => page.getByRole("textbox", { name: "Source" });
const problems = (page) => page.getByRole("region", { name: "Problems" });
const objectRows = (page) => page.getByRole("region", { name: "Object code" }).locator(".cm-line");

async function replaceSource(page, text) {
  await source(page).click();
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Delete");
  // Typed as a person does, not pasted; lines one by one, since the editor
  // indents nothing.
  await page.keyboard.type(text);
}

async function problemTexts(page) {
  return problems(page).locator("li").allTextContents();
}

async function typingShowsProblemsAndFix() {
  const { page, errors } = await openPage();
  await page.screenshot({ path: path.join(shots, "start.png") });
  await replaceSource(page, "(LOOP)\n@LOPP\n0;JMP\nD=Q\n");
  await page.waitForFunction(() => document.querySelectorAll("#problem-list li").length === 2
    && document.getElementById("status").textContent.includes("no object code"));
  const listed = await problemTexts(page);
  assert.match(listed[0], /warning.*Line 2, column 2: "LOPP" is a variable \(RAM 16\) used as a jump target/);
  assert.match(listed[0], /Fix: LOOP/);
  assert.match(listed[1], /error.*Line 4, column 3: unknown comp field "Q"/);
  // Each underline covers exactly its range.
  assert.equal(await page.locator(".cm-lintRange-warning").textContent(), "LOPP");
  assert.equal(await page.locator(".cm-lintRange-error").textContent(), "Q");
  await page.screenshot({ path: path.join(shots, "problems.png") });

  // Clicking a problem moves the cursor to it; then the comp is mended.
  await problems(page).getByRole("button", { name: /unknown comp/ }).click();
  assert.equal(await page.evaluate(() => getSelection().toString()), "Q");
  await page.keyboard.type("M");
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Assembled"));
  assert.equal(await objectRows(page).nth(1).textContent(), "0000000000010000");

  // The fix names the label; the object code follows.
  await problems(page).getByRole("button", { name: "Fix line 2: replace with LOOP" }).click();
  await page.waitForFunction(() => document.querySelectorAll("#problem-list li.none").length === 1);
  assert.equal(await objectRows(page).nth(1).textContent(), "0000000000000000");
  assert.deepEqual(await objectRows(page).allTextContents(),
    ["", "0000000000000000", "1110101010000111", "1111110000010000", ""]);
  assert.match(await page.locator("#line-info").textContent(), /^Line 2: address 0, word 0000000000000000/);
  await page.screenshot({ path: path.join(shots, "fixed.png") });
  return { page, errors };
}

async function referenceIsExplained(page) {
  const reference = "0000000000000000\n1110101010000111\n1111110010010000\n";
  await page.locator("#open-reference").setInputFiles({ name: "ref.hack", mimeType: "text/plain", buffer: Buffer.from(reference) });
  await page.waitForFunction(() => document.getElementById("status").textContent.includes("differs from ref.hack"));
  assert.equal(await page.getByRole("tab", { name: "Compare" }).getAttribute("aria-selected"), "true");
  const compare = await page.locator("#compare").textContent();
  assert.match(compare, /^prog\.hack differs from ref\.hack: 1 of 3 words differ\naddress 2, line 4: D=M\n {2}expected 1111110010010000  D=M-1\n/);
  assert.deepEqual(await page.locator("#editor .cm-line.differs").allTextContents(), ["D=M"]);
  assert.equal(await objectRows(page).nth(3).getAttribute("class"), "cm-line differs");
  await page.screenshot({ path: path.join(shots, "compare.png") });
}

async function tabsShowTheReports(page) {
  await page.getByRole("tab", { name: "Symbols" }).click();
  const rows = await page.locator("#symbols tbody tr").allTextContents();
  assert.deepEqual(rows, ["LOOPlabel012"]);
  await page.getByRole("tab", { name: "ROM budget" }).focus();
  await page.keyboard.press("ArrowLeft");
  assert.equal(await page.getByRole("tab", { name: "Listing" }).getAttribute("aria-selected"), "true");
  await page.waitForFunction(() => document.querySelector("#listing pre").textContent.startsWith("    0"));
  const listing = (await page.locator("#listing pre").textContent()).split("\n");
  assert.deepEqual(listing.slice(0, 4), ["    0        (LOOP)", "    0     0  @LOOP", "    1  EA87  0;JMP", "    2  FC10  D=M"]);
  await page.screenshot({ path: path.join(shots, "listing.png") });
}

// A lone CR is inside its line for the assembler, and for the page.
async function loneCarriageReturn(page) {
  await page.locator("#forget-reference").click();
  await replaceSource(page, "");
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.setData("text/plain", "@1\r@2\r\nD=Q\n");
    document.querySelector("#editor .cm-content").dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.querySelector("#problem-list li")?.textContent.includes("Line 1"));
  const listed = await problemTexts(page);
  // In messages too a lone CR is shown as ␍.
  assert.match(listed[0], /Line 1, column 2: "1␍@2" is not a valid number/);
  assert.match(listed[1], /Line 2, column 3: unknown comp field "Q"/);
  assert.equal(await page.locator(".cm-lintRange-error").first().innerText(), "1␍@2");
}

async function dropOpensAFile(page) {
  // The source was typed: the page asks before replacing it.
  const asked = new Promise((resolve) => page.once("dialog", (dialog) => {
    resolve(dialog.message());
    dialog.accept();
  }));
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(["@7\nD=A\n"], "Seven.asm", { type: "text/plain" }));
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
  });
  assert.match(await asked, /^Replace your typing in prog\.asm, which is not saved to a file, with Seven\.asm\?$/);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Assembled Seven.asm"));
  const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Download .hack" }).click()]);
  assert.equal(download.suggestedFilename(), "Seven.hack");
  assert.equal(fs.readFileSync(await download.path(), "utf8"), "0000000000000111\n1110110000010000\n");
}

async function largeProgramStaysResponsive(page) {
  const expected = fs.readFileSync(largeProgram.replace(/\.asm$/, ".hack"), "utf8");
  await page.locator("#open-source").setInputFiles(largeProgram);
  await page.waitForFunction((name) => document.getElementById("status").textContent.startsWith(`Assembled ${name}`),
    path.basename(largeProgram));
  const words = expected.split("\n").length - 1;
  assert.match(await status(page), new RegExp(`: ${words} words`));
  // Typing at the end: every key reaches the editor while runs go on, and
  // the last run has the new word.
  await source(page).click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type("@12345\nD=A\n", { delay: 20 });
  await page.waitForFunction((count) => document.getElementById("status").textContent.includes(`: ${count} words`), words + 2);
  const lines = fs.readFileSync(largeProgram, "utf8").split("\n").length + 2;
  const numbers = await page.locator("#editor .cm-lineNumbers .cm-gutterElement").allTextContents();
  assert.equal(numbers.at(-1), String(lines));
  const shown = await page.locator("#editor .cm-line").allTextContents();
  assert.deepEqual(shown.slice(-3), ["@12345", "D=A", ""]);
  await page.screenshot({ path: path.join(shots, "large-program.png") });
}

async function keyboardAlone() {
  const { page } = await openPage();
  const reached = [];
  for (let i = 0; i < 12; ++i) {
    await page.keyboard.press("Tab");
    reached.push(await page.evaluate(() => {
      const element = document.activeElement;
      return element.getAttribute("aria-label") || element.textContent.trim().slice(0, 30);
    }));
  }
  for (const stop of ["Open .asm…", "Download .hack", "Compare with .hack…", "Source", "Object code"]) {
    assert.ok(reached.includes(stop), `${stop} is reached by Tab: ${JSON.stringify(reached)}`);
  }
  // Tab leaves the editor rather than typing into it.
  assert.ok(reached.indexOf("Object code") > reached.indexOf("Source"));
  await page.screenshot({ path: path.join(shots, "keyboard.png") });
  await page.context().close();
}

async function darkAndZoomed() {
  const dark = await openPage({ colorScheme: "dark" });
  await replaceSource(dark.page, "@x\nD=Q\n");
  await dark.page.waitForFunction(() => document.getElementById("status").textContent.includes("no object code"));
  const background = await dark.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.equal(background, "rgb(21, 24, 28)");
  await dark.page.screenshot({ path: path.join(shots, "dark.png") });
  await dark.page.context().close();
  // 200% zoom: half the width in CSS pixels, twice the pixels for each.
  const zoomed = await openPage({ viewport: { width: 640, height: 450 }, deviceScaleFactor: 2 });
  const overflow = await zoomed.page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, `the page is ${overflow} pixels wider than the window at 200%`);
  await zoomed.page.screenshot({ path: path.join(shots, "zoom-200.png"), fullPage: true });
  await zoomed.page.context().close();
}

// --- What a person meets with large, broken and foreign files -------------

// The worker's memory held to 128 MiB, as on a small machine: a run that
// needs more fails inside the module as it would there.
const SMALL_MACHINE = `(() => {
  const grow = WebAssembly.Memory.prototype.grow;
  WebAssembly.Memory.prototype.grow = function (pages) {
    if ((this.buffer.byteLength >>> 16) + pages > 2048) throw new RangeError("no more memory here");
    return grow.call(this, pages);
  };
})();\n`;

// What the page asks its worker for, kept for the test to read; run in
// the page before its script, from its source alone.
function recordWorkerMessages({ smallMachine, memoryCap }) {
  {
    window.sentToWorker = [];
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      window.sentToWorker.push({ bytes: message.text instanceof Uint8Array, options: message.options });
      return post.call(this, message, ...rest);
    };
    if (!smallMachine) return;
    const OriginalBlob = Blob;
    window.Blob = function (parts, options) {
      if (options?.type === "text/javascript") parts = [memoryCap, ...parts];
      return new OriginalBlob(parts, options);
    };
  }
}

async function openInstrumented(smallMachine, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...contextOptions });
  await context.addInitScript(recordWorkerMessages, { smallMachine, memoryCap: SMALL_MACHINE });
  const page = await context.newPage();
  page.setDefaultTimeout(TIMEOUT * 3);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(pageUrl);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await assembled(page);
  return { page, errors };
}

function asmFile(name, text) {
  return { name, mimeType: "text/plain", buffer: Buffer.isBuffer(text) ? text : Buffer.from(text) };
}

async function openAsm(page, name, text) {
  await page.locator("#open-source").setInputFiles(asmFile(name, text));
}

const statusIs = (page, pattern) => page.waitForFunction((source) => new RegExp(source).test(
  document.getElementById("status").textContent), pattern.source);

// A run that fails in the worker is shown, leaves nothing to download,
// and the next edit assembles in a new worker; a source too large to hold
// is refused before it is tried.
async function failedWorkerIsReplaced() {
  const { page, errors } = await openInstrumented(true);
  await statusIs(page, /^Assembled prog\.asm: 20 words/);
  const block = "@7\nD=A\n@x\nM=D\n(L)\n0;JMP\n";
  await openAsm(page, "Huge.asm", block.repeat(Math.ceil(12e6 / block.length)));
  await statusIs(page, /^Not assembled: the assembler ran out of memory$/);
  assert.equal(await page.locator("#download").isDisabled(), true);
  assert.equal((await objectRows(page).allTextContents()).join(""), "");
  await page.screenshot({ path: path.join(shots, "worker-failed.png") });
  await replaceSource(page, "@7\nD=A\n");
  await statusIs(page, /^Assembled Huge\.asm: 2 words/);
  assert.deepEqual(await objectRows(page).allTextContents(), ["0000000000000111", "1110110000010000", ""]);
  assert.equal(await page.locator("#download").isDisabled(), false);
  // Larger than the page holds: refused, and the source stays.
  page.once("dialog", (dialog) => dialog.accept());
  await openAsm(page, "Bigger.asm", Buffer.alloc(17 * 1024 * 1024, "@1\n"));
  await page.waitForFunction(() => document.getElementById("note").textContent.includes("Bigger.asm is 17.8 MB"));
  assert.match(await page.locator("#note").textContent(), /the page holds files of up to 16\.8 MB\. Not opened\./);
  assert.equal(await page.locator("#file-name").textContent(), "Huge.asm");
  assert.deepEqual(errors, []);
  await page.context().close();
}

// A program of 57,189 lines, as a compiler writes them: a comment for
// each command, functions that push and call, jump and return; about
// 24,500 words, within the ROM.
function compilerOutput(lines) {
  const out = ["@1", "D=A"];
  for (let f = 0; out.length + 14 <= lines - 2; ++f) {
    out.push(`// function Main.f${f} 0`, `(Main.f${f})`, "// push argument 0", "@SP", "AM=M+1", "A=A-1", "M=D",
      `// if-goto Main.f${f}$L`, `@Main.f${f}$L`, "D;JGT", `(Main.f${f}$L)`, "// return", "@R13", "");
  }
  while (out.length < lines - 2) out.push("// end");
  out.push("@1", "D=A");
  return out.join("\n");
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

const wordOf = (value) => value.toString(2).padStart(16, "0");

// From a key to the object code that shows its word beside the line, in
// the page's own clock, polled at each frame, with each tab shown in turn:
// the figures are reported, not asserted.
async function keyToObjectCode() {
  const { page } = await openInstrumented(false);
  await openAsm(page, "Compiled.asm", compilerOutput(57189));
  await page.waitForFunction(() => /^Assembled Compiled\.asm: \d+ words, 0 warnings/.test(
    document.getElementById("status").textContent));
  await page.evaluate(() => {
    document.addEventListener("keydown", () => { window.keyAt = performance.now(); }, true);
  });
  const shown = (word) => page.evaluate((w) => new Promise((resolve) => {
    const poll = () => {
      const row = document.querySelector("#object-code .cm-line.current");
      if (window.keyAt > 0 && row?.textContent === w) resolve(performance.now() - window.keyAt);
      else requestAnimationFrame(poll);
    };
    poll();
  }), word);
  // The program's first and last @1: the cursor goes to the end of it.
  const places = { top: ["Control+Home", "End"], end: ["Control+End", "ArrowUp", "End"] };
  const medians = {};
  for (const tab of ["Listing", "ROM budget", "Symbols", "Compare"]) {
    await page.getByRole("tab", { name: tab }).click();
    await page.waitForTimeout(1000);
    for (const [place, keys] of Object.entries(places)) {
      await source(page).focus();
      for (const key of keys) await page.keyboard.press(key);
      const times = [];
      for (let digit = 2; digit <= 8; ++digit) {
        await page.evaluate(() => { window.keyAt = 0; });
        const timing = shown(wordOf(10 + digit));
        await page.keyboard.press(String(digit));
        times.push(await timing);
        await page.keyboard.press("Backspace");
        await shown(wordOf(1));
        await page.waitForTimeout(400);
      }
      medians[`${tab} (${place})`] = Math.round(median(times));
    }
  }
  await page.screenshot({ path: path.join(shots, "compiled-57k.png") });
  await page.context().close();
  return medians;
}

// A bad reference is the compare's problem: the source keeps its result,
// its warning and its Download; a good one is named as picked, its length
// difference comes first, and its entries go to their lines.
async function referencesAndTheirNames() {
  const { page } = await openInstrumented(false);
  await openAsm(page, "Mine.asm", "(LOOP)\n@LOPP\n0;JMP\nD=M\n");
  await statusIs(page, /^Assembled Mine\.asm: 3 words, 1 warning$/);
  await page.locator("#open-reference").setInputFiles(asmFile("Theirs.hack", "hello\n"));
  await statusIs(page, /^Assembled Mine\.asm: 3 words, 1 warning; Theirs\.hack cannot be compared$/);
  assert.equal(await page.locator("#download").isDisabled(), false);
  assert.match((await problemTexts(page))[0], /"LOPP" is a variable/);
  assert.match(await page.locator("#compare").textContent(),
    /^Could not read reference file "Theirs\.hack": line 1 is not 16 binary digits\./);
  await page.screenshot({ path: path.join(shots, "bad-reference.png") });
  await page.locator("#open-reference").setInputFiles(asmFile("Theirs.hack",
    "0000000000000000\n1110101010000111\n1111110010010000\n0000000000000000\n"));
  await statusIs(page, /differs from Theirs\.hack$/);
  const compare = await page.locator("#compare").textContent();
  assert.match(compare, /^Mine\.hack has 3 words and Theirs\.hack 4 words: 1 word missing at the end\.\nMine\.hack differs from Theirs\.hack: 2 of 3 words differ\naddress 0, line 2: @LOPP\n[^]*\naddress 2, line 4: D=M\n/);
  await page.getByRole("button", { name: "address 2, line 4: go to line 4" }).click();
  assert.equal(await page.evaluate(() => document.getElementById("line-info").textContent), "Line 4: address 2, word 1111110000010000");
  await page.screenshot({ path: path.join(shots, "compare-length.png") });
  await page.context().close();
}

// Words stay greyed only beside lines as they were; a newly opened file
// shows nothing of the one before, in any tab.
async function noForeignResults() {
  const { page } = await openInstrumented(false);
  await openAsm(page, "One.asm", "@1\nD=A\n@2\nD=D+A\n");
  await statusIs(page, /^Assembled One\.asm: 4 words/);
  await source(page).click();
  await page.keyboard.press("Control+End");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("End");
  await page.keyboard.type("Q");
  await statusIs(page, /no object code/);
  assert.deepEqual(await objectRows(page).allTextContents(), ["0000000000000001", "1110110000010000", "0000000000000010", "", ""]);
  // Another file of as many lines that does not assemble: nothing greyed,
  // and no tab shows the last program's reports.
  page.once("dialog", (dialog) => dialog.accept());
  await openAsm(page, "Two.asm", "@3\nD=Q\n@4\nD=A\n");
  await statusIs(page, /no object code/);
  assert.equal((await objectRows(page).allTextContents()).join(""), "");
  for (const [tab, text] of [["Listing", "No listing: the source does not assemble."],
    ["ROM budget", "No ROM budget: the source does not assemble."], ["Symbols", "No symbols: the source does not assemble."]]) {
    await page.getByRole("tab", { name: tab }).click();
    await page.waitForFunction(() => !document.querySelector("[role=tabpanel]:not([hidden])").textContent.includes("(LOOP)"));
    assert.match(await page.locator("[role=tabpanel]:not([hidden])").textContent(), new RegExp(text.replace(/[.()]/g, "\\$&")));
  }
  await page.context().close();
}

// Keeping, asking, refusing and decoding files.
async function filesAndKeeping() {
  const { page, errors } = await openInstrumented(false);
  await replaceSource(page, "@42\n");
  await statusIs(page, /^Assembled prog\.asm: 1 word/);
  // Asked before the typing is replaced: no, then yes.
  page.once("dialog", (dialog) => dialog.dismiss());
  await openAsm(page, "Other.asm", "@1\n");
  await page.waitForTimeout(300);
  assert.equal(await page.locator("#file-name").textContent(), "prog.asm");
  // Too large to keep: said, and the older copy is not brought back.
  page.once("dialog", (dialog) => dialog.accept());
  await openAsm(page, "Large.asm", "@1\nD=A\n".repeat(500000));
  await page.waitForFunction(() => document.getElementById("note").textContent.includes("too large to keep between visits"));
  await page.reload();
  await assembled(page);
  assert.notEqual(await page.locator("#editor .cm-line").first().textContent(), "@42");
  // Not text: refused.
  await openAsm(page, "Picture.asm", Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]));
  await page.waitForFunction(() => document.getElementById("note").textContent.includes("Picture.asm is not a text file"));
  assert.notEqual(await page.locator("#file-name").textContent(), "Picture.asm");
  // Not UTF-8: assembled from its own bytes, shown with replacement marks.
  await openAsm(page, "Latin.asm", Buffer.from([...Buffer.from("// caf"), 0xe9, ...Buffer.from("\n@5\nD=A\n")]));
  await statusIs(page, /^Assembled Latin\.asm: 2 words/);
  assert.equal(await page.locator("#editor .cm-line").first().textContent(), "// caf\ufffd");
  assert.match(await page.locator("#note").textContent(), /Latin\.asm is not all UTF-8/);
  assert.equal(await page.evaluate(() => window.sentToWorker.at(-1).bytes), true);
  // Undo does not reach past an open.
  await source(page).click();
  await page.keyboard.press("Control+z");
  await page.waitForTimeout(300);
  assert.equal(await page.locator("#editor .cm-line").first().textContent(), "// caf\ufffd");
  assert.equal(await page.locator("#file-name").textContent(), "Latin.asm");
  // A source and its reference dropped together.
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File(["@7\nD=A\n"], "Seven.asm", { type: "text/plain" }));
    transfer.items.add(new File(["0000000000000111\n1110110000010000\n"], "Seven.hack", { type: "text/plain" }));
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
  });
  await statusIs(page, /^Assembled Seven\.asm: 2 words, 0 warnings; matches Seven\.hack$/);
  assert.deepEqual(errors, []);
  await page.context().close();
}

// A hundred thousand errors: the first thousand drawn, the rest counted,
// and their marks gone before the next file replaces them.
async function manyProblems() {
  const { page } = await openInstrumented(false);
  await openAsm(page, "Errors.asm", "D=Q\n".repeat(100000));
  await page.waitForFunction(() => document.querySelectorAll("#problem-list li").length === 1001);
  assert.equal(await page.locator("#problem-list li").last().textContent(), "and 99,000 more");
  assert.equal(await page.locator("#problem-count").textContent(), "(100,000)");
  await openAsm(page, "Fine.asm", "@1\n");
  await statusIs(page, /^Assembled Fine\.asm/);
  assert.equal(await page.locator(".cm-lintRange-error").count(), 0);
  await page.context().close();
}

// The page's accessibility and its small things.
async function accessibleAndSmallThings() {
  const { page } = await openInstrumented(false, { bypassCSP: true });
  const axe = fs.readFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), "..", "node_modules", "axe-core", "axe.min.js"), "utf8");
  await page.evaluate(axe);
  const serious = await page.evaluate(async () => (await window.axe.run(document))
    .violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => `${v.id}: ${v.nodes.length}`));
  assert.deepEqual(serious, [], "serious or critical axe-core violations");
  // One Tab stop in each pane.
  await page.locator("#file-name").click();
  const stops = [];
  for (let i = 0; i < 14; ++i) {
    await page.keyboard.press("Tab");
    stops.push(await page.evaluate(() => document.activeElement.closest("section.pane")?.className ?? ""));
  }
  // Tab goes round the page: each pane is one stop on each round.
  for (const pane of ["source-pane", "object-pane"]) {
    assert.ok(stops.some((stop) => stop.includes(pane)), JSON.stringify(stops));
    stops.forEach((stop, i) => assert.ok(!(stop.includes(pane) && stops[i + 1]?.includes(pane)), JSON.stringify(stops)));
  }
  // The live region changes with the outcome only.
  await page.evaluate(() => {
    window.statusChanges = 0;
    new MutationObserver(() => ++window.statusChanges).observe(document.getElementById("status"), { childList: true, characterData: true, subtree: true });
  });
  await source(page).click();
  await page.keyboard.press("Control+Home");
  await page.keyboard.type("// a comment\n", { delay: 200 });
  await page.waitForTimeout(600);
  assert.equal(await page.evaluate(() => window.statusChanges), 0);
  assert.equal(await page.locator("#line-info").getAttribute("aria-live"), null);
  // The one inline script, allowed by its hash.
  const policy = await page.locator("meta[http-equiv=Content-Security-Policy]").getAttribute("content");
  const script = await page.evaluate(() => document.querySelector("script").textContent);
  const hash = crypto.createHash("sha256").update(script, "utf8").digest("base64");
  assert.match(policy, new RegExp(`script-src 'sha256-${hash.replace(/[+/]/g, "\\$&")}' `));
  assert.doesNotMatch(policy, /script-src[^;]*unsafe-inline/);
  // A long symbol is cut in its message.
  await replaceSource(page, `(X)\n@${"Long".repeat(40)}\n0;JMP\n`);
  await page.waitForFunction(() => document.querySelector("#problem-list li")?.textContent.includes("…"));
  assert.match((await problemTexts(page))[0], /"(Long){14}Lon…" is a variable/);
  // The warnings switch, ROM addresses, the line that says what the page
  // does, and New.
  await page.getByLabel("Warnings").uncheck();
  await page.waitForFunction(() => document.querySelector("#problem-list li.none"));
  assert.deepEqual(await page.locator("#object-code .cm-addresses .cm-gutterElement").allTextContents().then((all) => all.filter((t) => /\d/.test(t)).slice(1)), ["0", "1"]);
  assert.match(await page.locator(".intro").textContent(), /assembled as you type/);
  page.once("dialog", (dialog) => dialog.accept());
  await page.getByRole("button", { name: "New" }).click();
  await page.locator("#editor .cm-content").waitFor();
  assert.equal(await page.evaluate(() => document.querySelector("#editor .cm-content").textContent), "");
  // The page asks only for what it shows.
  const asked = await page.evaluate(() => window.sentToWorker.at(-1).options);
  assert.equal(asked.listing, true);
  assert.equal(asked.profile, false);
  await page.getByRole("tab", { name: "ROM budget" }).click();
  await page.waitForFunction(() => window.sentToWorker.at(-1).options.profile === true);
  assert.equal(await page.evaluate(() => window.sentToWorker.at(-1).options.listing), false);
  await page.context().close();
  // Narrow: the panes one above the other.
  const narrow = await openInstrumented(false, { viewport: { width: 500, height: 800 } });
  const [sourceBox, objectBox] = await Promise.all([".source-pane", ".object-pane"].map((s) => narrow.page.locator(s).boundingBox()));
  assert.ok(objectBox.y >= sourceBox.y + sourceBox.height, "the object code is below the source");
  await narrow.page.screenshot({ path: path.join(shots, "narrow.png"), fullPage: true });
  await narrow.page.context().close();
}

// The checks by name: all of them run unless some are named after the
// two arguments.
async function firstVisit() {
  const { page, errors } = await typingShowsProblemsAndFix();
  await referenceIsExplained(page);
  await tabsShowTheReports(page);
  await loneCarriageReturn(page);
  await dropOpensAFile(page);
  await largeProgramStaysResponsive(page);
  assert.deepEqual(errors, []);
  await page.context().close();
}

async function keyOnALargeProgram() {
  const medians = await keyToObjectCode();
  console.log(`page: a key to the object code on a 57,189-line program, median of 7 keys, by tab shown and place: ${
    Object.entries(medians).map(([where, ms]) => `${where} ${ms} ms`).join(", ")}`);
}

const CHECKS = {
  firstVisit, keyboardAlone, darkAndZoomed, failedWorkerIsReplaced, referencesAndTheirNames, noForeignResults,
  filesAndKeeping, manyProblems, accessibleAndSmallThings, keyOnALargeProgram,
};
const named = process.argv.slice(4);
for (const name of named) assert.ok(Object.hasOwn(CHECKS, name), `no check named ${name}`);

try {
  for (const [name, check] of Object.entries(CHECKS)) {
    if (named.length === 0 || named.includes(name)) await check();
  }
  assert.deepEqual(requests, [], "requests that left the page");
  console.log(`page: ${pageBytes} bytes; ${named.length ? named.join(", ") : "all checks"} pass in Chromium ${
    browser.version()}; screenshots in ${shots}`);
} finally {
  await browser.close();
}
