// The page's Steps tab in Debian's Chromium, headless: on a small program
// with forward references, Step marks the source a line at a time, the
// word of a use of a name not yet defined shows waiting, a label enters
// the symbol table, Back takes one step back, and Run to the end shows
// every word equal to the module's object code for the source; the
// controls are reached and used from the keyboard alone; a source with an
// error is said to need one that assembles; an edit starts the walk again;
// axe-core finds nothing serious; S and B step from anywhere in the tab.
// The walk never shows the old text's steps after an edit or an opened
// file, a worker that fails is replaced, a source past the page's size
// is refused, sources at the edges say what their steps do, and below
// 600 px and at 200% zoom the tab fits the window. With a large
// program, Run to the end draws its end at once (the time it takes is
// reported, not held to a figure). Screenshots go to BUILD_FOLDER/screenshots.
//
//   node test/steps.mjs BUILD_FOLDER [LARGE_PROGRAM.asm]
import { chromium } from "playwright-core";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const build = path.resolve(process.argv[2]);
const largeProgram = process.argv[3] ? path.resolve(process.argv[3]) : "";
const pageUrl = pathToFileURL(path.join(build, "tolvar.html")).href;
const shots = path.join(build, "screenshots");
fs.mkdirSync(shots, { recursive: true });
const TIMEOUT = 30000;

const { default: createTolvar } = await import(path.join(build, "tolvar.mjs"));
const tolvar = await createTolvar();

// A variable used twice, a label used after its definition and one used
// before it.
const COUNT = `// Counts n down from 3.
    @3
    D=A
    @n
    M=D
(LOOP)
    @END
    D;JEQ
    @n
    MD=M-1
    @LOOP
    0;JMP
(END)
    @END
    0;JMP
`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox"],
});

// workerPrefix: a script run in each of the page's workers before its own.
async function openWith(name, text, contextOptions = {}, workerPrefix = "") {
  const context = await browser.newContext({ viewport: { width: 1280, height: 1100 }, ...contextOptions });
  if (workerPrefix !== "") {
    await context.addInitScript((prefix) => {
      const OriginalBlob = Blob;
      window.Blob = function (parts, options) {
        if (options?.type === "text/javascript") parts = [prefix, ...parts];
        return new OriginalBlob(parts, options);
      };
    }, workerPrefix);
  }
  const page = await context.newPage();
  page.setDefaultTimeout(TIMEOUT);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  await page.goto(pageUrl);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForFunction(() => /^Assembled/.test(document.getElementById("status").textContent));
  await page.locator("#open-source").setInputFiles({ name, mimeType: "text/plain", buffer: Buffer.from(text) });
  await page.waitForFunction((file) => /^(Assembled|\d+ error)/.test(document.getElementById("status").textContent) &&
    document.getElementById("file-name").textContent === file, name);
  return { page, errors };
}

const region = (page) => page.getByRole("region", { name: "Assembly steps" });
const button = (page, name) => region(page).getByRole("button", { name, exact: true });

async function statusMatches(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById("steps-status").textContent),
    pattern.source);
}

// The table rows as their cells' texts.
// The rows drawn, as their cells' texts: a small program's are all in view.
function rows(page, list) {
  return page.evaluate((id) => [...document.querySelectorAll(`#${id} > li`)]
    .map((row) => [...row.children].map((cell) => cell.textContent)), list);
}

function markedLine(page) {
  return page.evaluate(() => {
    const marked = document.querySelector("#editor .cm-step-line");
    return marked === null ? null : marked.textContent;
  });
}

async function openSteps(page) {
  await page.getByRole("tab", { name: "Steps" }).click();
  await statusMatches(page, /^Nothing is read yet/);
}

async function stepTo(page, count) {
  for (let i = 0; i < count; ++i) await button(page, "Step").click();
}

const bits = (value) => value.toString(2).padStart(16, "0");

async function walkTheSmallProgram() {
  const { page, errors } = await openWith("Count.asm", COUNT);
  await openSteps(page);
  assert.deepEqual(await rows(page, "steps-code"), []);
  assert.deepEqual(await rows(page, "steps-symbols"), []);
  assert.equal(await markedLine(page), null);
  assert.equal(await button(page, "Back").getAttribute("aria-disabled"), "true");
  // Line 1 is a comment: the first step is line 2's word.
  await stepTo(page, 1);
  assert.equal(await markedLine(page), "    @3");
  assert.deepEqual(await rows(page, "steps-code"), [["0", bits(3), "2"]]);
  await statusMatches(page, /^Line 2: @3 is the word at address 0: 0000000000000011\.$/);
  await stepTo(page, 2);
  // A use of n, which has no value yet: its word waits, and n is in the
  // table without one.
  assert.equal(await markedLine(page), "    @n");
  assert.deepEqual((await rows(page, "steps-code"))[2], ["2", "waiting for n", "4"]);
  assert.deepEqual(await rows(page, "steps-symbols"), [["n", "?", "not defined yet", "2"]]);
  await statusMatches(page, /forward reference/);
  await stepTo(page, 2);
  assert.equal(await markedLine(page), "(LOOP)");
  assert.deepEqual((await rows(page, "steps-symbols"))[1], ["LOOP", "4", "label, line 6", ""]);
  await statusMatches(page, /the label LOOP enters the symbol table as 4/);
  // Back takes the label out again and marks the line before it.
  await button(page, "Back").click();
  assert.equal(await markedLine(page), "    M=D");
  assert.deepEqual((await rows(page, "steps-symbols")).map((row) => row[0]), ["n"]);
  assert.equal((await rows(page, "steps-code")).length, 4);
  await stepTo(page, 2);
  assert.equal(await markedLine(page), "    @END");
  assert.deepEqual((await rows(page, "steps-code"))[4], ["4", "waiting for END", "7"]);
  await page.screenshot({ path: path.join(shots, "steps-waiting.png"), fullPage: true });
  // The end: every word is the module's, for the same source.
  await button(page, "Run to the end").click();
  await statusMatches(page, /The end: 12 words and 1 variable/);
  const expected = tolvar.assemble(COUNT).hack.trimEnd().split("\n");
  assert.deepEqual((await rows(page, "steps-code")).map((row) => row[1]), expected);
  assert.deepEqual(await rows(page, "steps-symbols"), [
    ["n", "16", "variable", ""], ["LOOP", "4", "label, line 6", ""], ["END", "10", "label, line 13", ""],
  ]);
  assert.equal(await page.locator("#steps-count").textContent(), "Step 18 of 18 (patching)");
  assert.equal(await markedLine(page), "    @END");
  await page.screenshot({ path: path.join(shots, "steps-end.png"), fullPage: true });
  // Back from the end: the last patch is undone.
  await button(page, "Back").click();
  assert.deepEqual((await rows(page, "steps-code"))[4], ["4", "waiting for END", "7"]);
  await statusMatches(page, /^Patching: the word at address 6 \(line 9\) is filled with n = 16/);
  // An edit walks the new source from its start.
  await page.getByRole("textbox", { name: "Source" }).click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type("@KBD\n");
  await statusMatches(page, /^Nothing is read yet/);
  assert.deepEqual(await rows(page, "steps-code"), []);
  await button(page, "Run to the end").click();
  await statusMatches(page, /The end: 13 words/);
  assert.equal((await rows(page, "steps-code"))[12][1], bits(24576));
  // Leaving the tab leaves the mode: the mark goes.
  await page.getByRole("tab", { name: "Symbols" }).click();
  assert.equal(await markedLine(page), null);
  assert.deepEqual(errors, []);
  await page.context().close();
}

// The walk follows the source in the editor and no other: from the
// moment of an edit nothing of the old text's walk can be stepped or
// stays marked, and a file opened while the tab is shown is walked anew.
async function walkFollowsTheSource() {
  const { page, errors } = await openWith("Count.asm", COUNT);
  await openSteps(page);
  await stepTo(page, 4);
  assert.equal(await markedLine(page), "    M=D");
  // Another tab mid-walk, then this one again: the walk is where it was.
  await page.getByRole("tab", { name: "Listing" }).click();
  assert.equal(await markedLine(page), null);
  await page.getByRole("tab", { name: "Steps" }).click();
  assert.equal(await page.locator("#steps-count").textContent(), "Step 4 of 18 (reading the source)");
  assert.equal(await markedLine(page), "    M=D");
  await page.getByRole("textbox", { name: "Source" }).click();
  await page.keyboard.press("Control+Home");
  await page.keyboard.type("@1\n");
  // Read at once, before the pause after typing is over.
  const justAfter = await page.evaluate(() => ({
    back: document.getElementById("steps-back").getAttribute("aria-disabled"),
    step: document.getElementById("steps-step").getAttribute("aria-disabled"),
    marked: document.querySelector("#editor .cm-step-line")?.textContent ?? null,
  }));
  assert.deepEqual(justAfter, { back: "true", step: "true", marked: null }, "the old walk, after an edit");
  await statusMatches(page, /^Nothing is read yet/);
  await button(page, "Run to the end").click();
  await statusMatches(page, /The end: 13 words/);
  // Another file, opened with the tab in view, in place of the typing.
  page.once("dialog", (dialog) => dialog.accept());
  await page.locator("#open-source").setInputFiles({ name: "Two.asm", mimeType: "text/plain", buffer: Buffer.from("@5\n@6\n") });
  await page.waitForFunction(() => document.getElementById("file-name").textContent === "Two.asm");
  await statusMatches(page, /^Nothing is read yet/);
  await button(page, "Run to the end").click();
  await statusMatches(page, /The end: 2 words and 0 variables/);
  assert.deepEqual(await rows(page, "steps-code"), [["0", bits(5), "1"], ["1", bits(6), "2"]]);
  // Opened with another tab in view, then the Steps tab chosen again.
  await page.getByRole("tab", { name: "Symbols" }).click();
  await page.locator("#open-source").setInputFiles({ name: "One.asm", mimeType: "text/plain", buffer: Buffer.from("@7\n") });
  await page.waitForFunction(() => document.getElementById("file-name").textContent === "One.asm");
  await openSteps(page);
  await button(page, "Run to the end").click();
  await statusMatches(page, /The end: 1 word and 0 variables/);
  assert.deepEqual(errors, []);
  await page.context().close();
}

// The workers' memory held to 128 MiB, as on a small machine; and a
// worker that stops with an error, not an answer, on a source that begins
// "// lost".
const SMALL_AND_FRAGILE = `(() => {
  const grow = WebAssembly.Memory.prototype.grow;
  WebAssembly.Memory.prototype.grow = function (pages) {
    if ((this.buffer.byteLength >>> 16) + pages > 2048) throw new RangeError("no more memory here");
    return grow.call(this, pages);
  };
  Object.defineProperty(self, "onmessage", { set(handler) {
    self.addEventListener("message", (event) => {
      if (String(event.data?.steps).startsWith("// lost")) throw new Error("the worker is lost");
      handler(event);
    });
  } });
})();\n`;

// A walk that fails in its worker says so, and the next source is walked
// in a new worker.
async function failedWorkerIsReplaced() {
  const { page, errors } = await openWith("Count.asm", COUNT, {}, SMALL_AND_FRAGILE);
  await openSteps(page);
  const block = "@7\nD=A\n@x\nM=D\n(L)\n0;JMP\n";
  await page.locator("#open-source").setInputFiles({ name: "Huge.asm", mimeType: "text/plain",
    buffer: Buffer.from(block.repeat(Math.ceil(12e6 / block.length))) });
  await statusMatches(page, /^No steps: the assembler ran out of memory\.$/);
  assert.equal(await button(page, "Step").getAttribute("aria-disabled"), "true");
  await page.locator("#open-source").setInputFiles({ name: "Count.asm", mimeType: "text/plain", buffer: Buffer.from(COUNT) });
  await statusMatches(page, /^Nothing is read yet/);
  await button(page, "Run to the end").click();
  await statusMatches(page, /The end: 12 words/);
  await page.locator("#open-source").setInputFiles({ name: "Lost.asm", mimeType: "text/plain", buffer: Buffer.from("// lost\n@1\n") });
  await statusMatches(page, /^No steps: the assembler failed: .*the worker is lost\.$/);
  await page.locator("#open-source").setInputFiles({ name: "Two.asm", mimeType: "text/plain", buffer: Buffer.from("@5\n@6\n") });
  await statusMatches(page, /^Nothing is read yet/);
  await button(page, "Run to the end").click();
  await statusMatches(page, /The end: 2 words/);
  // Pasted past the size the page assembles: refused before it is tried,
  // as the page refuses it.
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.setData("text/plain", "@1\n".repeat(6e6));
    document.querySelector("#editor .cm-content").dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
  });
  await statusMatches(page, /^No steps: this source is 18\.0 MB: the page walks sources of up to 16\.8 MB\.$/);
  assert.equal(await button(page, "Step").getAttribute("aria-disabled"), "true");
  assert.deepEqual(errors, []);
  await page.context().close();
}

// Sources at the edges, each with what its steps say: none to take, a
// label with no word after it, a name used only before its label.
async function sourcesAtTheEdges() {
  const cases = [
    ["Empty.asm", "", ["Step 0 of 0", /^There is nothing to walk: the source has no instruction and no label\.$/]],
    ["Comments.asm", "// a\n\n   // b\n", ["Step 0 of 0", /^There is nothing to walk/]],
    ["End.asm", "@END\n0;JMP\n(END)", ["Step 3 of 4 (reading the source)",
      /^Line 3: \(END\): the label END enters the symbol table as 2, the address after the last word; the word waiting for it is filled in at the end\.$/]],
    ["Crlf.asm", "// c\r\n@x\r\nM=1\r\n(L)\r\n@L\r\n", ["Step 2 of 6 (reading the source)",
      /^Line 3: M=1 is the word at address 1: 1110111111001000\.$/, "M=1"]],
    ["Later.asm", "@A\n@B\n@A\n(A)\n(B)\n@1\n", ["Step 4 of 9 (reading the source)",
      /^Line 4: \(A\): the label A enters the symbol table as 3, the address of the next word; the 2 words waiting for it are filled in at the end\.$/]],
  ];
  const { page, errors } = await openWith("Count.asm", COUNT);
  await openSteps(page);
  for (const [name, text, [count, status, marked]] of cases) {
    await page.locator("#open-source").setInputFiles({ name, mimeType: "text/plain", buffer: Buffer.from(text) });
    await page.waitForFunction((file) => document.getElementById("file-name").textContent === file, name);
    await page.waitForFunction(() => /^Step 0 of/.test(document.getElementById("steps-count").textContent));
    const steps = Number(count.split(" ")[1]);
    await stepTo(page, steps);
    assert.equal(await page.locator("#steps-count").textContent(), count, name);
    await statusMatches(page, status);
    if (steps === 0) assert.equal(await button(page, "Step").getAttribute("aria-disabled"), "true", name);
    if (marked !== undefined) assert.equal(await markedLine(page), marked, name);
  }
  assert.deepEqual(errors, []);
  await page.context().close();
}

// Below 600 px and at 200% zoom the tab fits the window's width: no
// table runs past its right edge, and the step controls stay in view.
async function narrowAndZoomed() {
  for (const [name, contextOptions] of [
    ["narrow", { viewport: { width: 480, height: 900 } }],
    ["zoom-200", { viewport: { width: 640, height: 550 }, deviceScaleFactor: 2 }],
  ]) {
    const { page, errors } = await openWith("Count.asm", COUNT, contextOptions);
    await openSteps(page);
    await button(page, "Run to the end").click();
    await statusMatches(page, /The end/);
    const past = await page.evaluate(() => ({
      page: document.documentElement.scrollWidth - window.innerWidth,
      boxes: ["#steps-code-box", "#steps-symbols-box", "#steps .actions"].map((selector) => {
        const box = document.querySelector(selector)?.getBoundingClientRect();
        return box === undefined ? `${selector} missing` : Math.max(0, Math.round(box.right - document.documentElement.clientWidth));
      }),
    }));
    assert.deepEqual(past, { page: 0, boxes: [0, 0, 0] }, `what runs past the window's right edge, ${name}`);
    await page.locator("#panel-steps").screenshot({ path: path.join(shots, `steps-${name}.png`) });
    assert.deepEqual(errors, []);
    await page.context().close();
  }
}

async function accessibleName(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    return element.getAttribute("aria-label") || element.textContent.trim().slice(0, 30);
  });
}

// From the report tabs to the step controls with no mouse, and axe-core's
// rules on the tab with its tables filled.
async function keyboardAlone() {
  const { page, errors } = await openWith("Count.asm", COUNT, { bypassCSP: true });
  await page.getByRole("tab", { name: "Compare" }).click();
  await page.keyboard.press("ArrowRight");
  assert.equal(await page.locator("#tab-steps").getAttribute("aria-selected"), "true");
  await statusMatches(page, /^Nothing is read yet/);
  const reached = [];
  for (let i = 0; i < 8 && !reached.includes("Run to the end"); ++i) {
    await page.keyboard.press("Tab");
    const name = await accessibleName(page);
    reached.push(name);
    if (name === "Step") {
      await page.keyboard.press("Enter");
      await page.keyboard.press(" ");
    }
  }
  for (const name of ["Start again", "Back", "Step", "Run to the end"]) assert.ok(reached.includes(name), JSON.stringify(reached));
  await statusMatches(page, /^Line 3: D=A/);
  await page.keyboard.press("Enter");
  await statusMatches(page, /The end/);
  // The focus stays on the control, which now has nothing to do.
  assert.equal(await accessibleName(page), "Run to the end");
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Enter");
  assert.equal(await accessibleName(page), "Step");
  assert.match(await page.locator("#steps-status").textContent(), /The end/);
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Enter");
  await statusMatches(page, /^Patching: the word at address 6/);
  // Anywhere in the tab, S steps and B steps back, as the buttons say;
  // in the editor the keys are typing.
  assert.equal(await button(page, "Step").getAttribute("aria-keyshortcuts"), "S");
  assert.equal(await button(page, "Back").getAttribute("aria-keyshortcuts"), "B");
  await page.locator("#steps-code-box").focus();
  await page.keyboard.press("b");
  await statusMatches(page, /^Patching: the word at address 2 \(line 4\) is filled with n/);
  await page.keyboard.press("B");
  await statusMatches(page, /^The whole source is read\. Patching: n is no label/);
  await page.keyboard.press("s");
  await page.keyboard.press("Control+s");
  await statusMatches(page, /^Patching: the word at address 2 \(line 4\) is filled with n/);
  assert.equal(await page.locator("#steps-count").textContent(), "Step 16 of 18 (patching)");
  await page.getByRole("textbox", { name: "Source" }).focus();
  await page.keyboard.press("s");
  await statusMatches(page, /^Reading the source…|^Nothing is read yet/);
  await page.keyboard.press("Control+z");
  await statusMatches(page, /^Nothing is read yet/);
  const axe = fs.readFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), "..", "node_modules", "axe-core", "axe.min.js"), "utf8");
  await page.evaluate(axe);
  const serious = await page.evaluate(async () => (await window.axe.run(document))
    .violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => `${v.id}: ${v.nodes.length}`));
  assert.deepEqual(serious, [], "serious or critical axe-core violations");
  assert.deepEqual(errors, []);
  await page.context().close();
}

async function sourceWithErrors() {
  const { page, errors } = await openWith("Bad.asm", "@1\nD=Q\n(X)\n(X)\n");
  await page.getByRole("tab", { name: "Steps" }).click();
  await statusMatches(page, /^The steps need a source that assembles: this one has 2 errors \(line 2, 4\)/);
  assert.equal(await button(page, "Step").getAttribute("aria-disabled"), "true");
  assert.deepEqual(errors, []);
  await page.context().close();
}

// A large program's end is drawn at once; a step back from it and a
// step again touch a row or two.
async function largeProgram_() {
  const text = fs.readFileSync(largeProgram, "utf8");
  const { page, errors } = await openWith(path.basename(largeProgram), text);
  await page.getByRole("tab", { name: "Steps" }).click();
  await statusMatches(page, /^Nothing is read yet/);
  const started = await page.evaluate(() => performance.now());
  await button(page, "Run to the end").click();
  await statusMatches(page, /The end/);
  const took = (await page.evaluate(() => performance.now())) - started;
  const expected = tolvar.assemble(text).hack.trimEnd().split("\n");
  // The rows in view, then those at the end: each word is the module's.
  const drawn = () => rows(page, "steps-code");
  const inView = await drawn();
  assert.ok(inView.length > 10 && inView.length < 100, `${inView.length} rows drawn`);
  for (const [address, word] of inView) assert.equal(word, expected[Number(address)], `word ${address}`);
  await page.locator("#steps-code-box").evaluate((box) => { box.scrollTop = box.scrollHeight; });
  await page.waitForFunction((last) => document.querySelector("#steps-code > li:last-child span").textContent === last,
    String(expected.length - 1));
  for (const [address, word] of await drawn()) assert.equal(word, expected[Number(address)], `word ${address}`);
  await button(page, "Back").click();
  await statusMatches(page, /^Patching/);
  await button(page, "Step").click();
  await statusMatches(page, /The end/);
  await page.screenshot({ path: path.join(shots, "steps-large-end.png") });
  console.log(`steps: ${path.basename(largeProgram)}, ${expected.length} words: Run to the end drawn in ${took.toFixed(0)} ms`);
  assert.deepEqual(errors, []);
  await page.context().close();
}

try {
  await walkTheSmallProgram();
  await walkFollowsTheSource();
  await failedWorkerIsReplaced();
  await sourcesAtTheEdges();
  await narrowAndZoomed();
  await keyboardAlone();
  await sourceWithErrors();
  if (largeProgram) await largeProgram_();
  console.log(`steps: the Steps tab's checks pass in Chromium ${browser.version()}; screenshots in ${shots}`);
} finally {
  await browser.close();
}
