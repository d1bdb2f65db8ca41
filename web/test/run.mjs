// The page's Run tab in Debian's Chromium, headless: a program that fills
// the screen while a key is down shows black pixels on the canvas with the
// key down and white after it is let go; a breakpoint set in the gutter
// stops the machine on its line with the line marked; Step moves the mark
// one instruction; the controls are reached and used from the keyboard
// alone; Step over runs a label's code called by an @ word and its jump;
// the name under the editor's cursor shows its word; axe-core finds
// nothing serious. The speed of the machine at full
// speed and the time from a key to the screen are measured and reported,
// not held to a figure. Screenshots go to BUILD_FOLDER/screenshots.
//
// A test script opened with its compare file runs in a worker of its own:
// one that passes says so, one whose program is broken shows its .out
// beside the .cmp with the first differing line marked, the explanation,
// and buttons that go to the program's lines in the editor, also from the
// ROM addresses of a .hack assembled from the editor's source, and never
// from a chosen program's. Tests that do not end, run out of memory, are
// opened over one another, name files in comments, are binary, or write
// a million rows are taken as a person would want them.
//
//   node test/run.mjs BUILD_FOLDER FILL.asm [TST_FOLDER]
//
// FILL.asm is the course's Fill program as someone wrote it; without it
// (it is kept beside the repository) a fill loop of this file's own runs.
// TST_FOLDER holds the course's Mult script, run when it is there.
import { chromium } from "playwright-core";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const build = path.resolve(process.argv[2]);
const fillFile = process.argv[3] ? path.resolve(process.argv[3]) : "";
const tstFolder = process.argv[4] ? path.resolve(process.argv[4]) : "";
const pageUrl = pathToFileURL(path.join(build, "tolvar.html")).href;
const shots = path.join(build, "screenshots");
fs.mkdirSync(shots, { recursive: true });
const TIMEOUT = 20000;
const PIXELS = 512 * 256;

// Black while any key is down, white when none is.
const OWN_FILL = `(LOOP)
    @KBD
    D=M
    @BLACK
    D;JNE
    D=0
    @FILL
    0;JMP
(BLACK)
    D=-1
(FILL)
    @colour
    M=D
    @SCREEN
    D=A
    @p
    M=D
(NEXT)
    @colour
    D=M
    @p
    A=M
    M=D
    @p
    MD=M+1
    @KBD
    D=D-A
    @NEXT
    D;JLT
    @LOOP
    0;JMP
`;

const SUM = `// Adds 1 + 2 + ... + 100 into RAM[sum].
    @i
    M=1      // i = 1
    @sum
    M=0      // sum = 0
(LOOP)
    @i
    D=M
    @100
    D=D-A
    @END
    D;JGT    // if i > 100 goto END
    @i
    D=M
    @sum
    M=D+M    // sum += i
    @i
    M=M+1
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

async function openWith(name, text, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 1000 }, ...contextOptions });
  const page = await context.newPage();
  page.setDefaultTimeout(TIMEOUT);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  page.on("crash", () => console.log("run: the page crashed"));
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  await page.goto(pageUrl);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForFunction(() => /^Assembled/.test(document.getElementById("status").textContent));
  await page.locator("#open-source").setInputFiles({ name, mimeType: "text/plain", buffer: Buffer.from(text) });
  await page.waitForFunction((file) => document.getElementById("status").textContent.startsWith(`Assembled ${file}`), name);
  await page.getByRole("tab", { name: "Run" }).click();
  await machine(page).waitFor();
  return { page, errors };
}

const machine = (page) => page.getByRole("region", { name: "Machine" });
const button = (page, name) => machine(page).getByRole("button", { name, exact: true });
const machineStatus = (page) => page.locator("#machine-status").textContent();

async function statusMatches(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById("machine-status").textContent),
    pattern.source);
}

// The canvas as it is drawn: how many pixels are black, how many white.
function screenColours(page) {
  return page.evaluate((pixels) => {
    const data = document.getElementById("screen").getContext("2d").getImageData(0, 0, 512, 256).data;
    let black = 0, white = 0;
    for (let i = 0; i < pixels * 4; i += 4) {
      if (data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 0 && data[i + 3] === 255) ++black;
      else if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255 && data[i + 3] === 255) ++white;
    }
    return { black, white };
  }, PIXELS);
}

async function screenIs(page, colour) {
  await page.waitForFunction(([want, pixels]) => {
    const data = document.getElementById("screen").getContext("2d").getImageData(0, 0, 512, 256).data;
    for (let i = 0; i < pixels * 4; i += 4) {
      if (data[i] !== want || data[i + 1] !== want || data[i + 2] !== want || data[i + 3] !== 255) return false;
    }
    return true;
  }, [colour === "black" ? 0 : 255, PIXELS]);
}

// The clock as the page shows it, and the page's own time, at once.
function clockNow(page) {
  return page.evaluate(() => ({
    now: performance.now(),
    time: Number(document.getElementById("register-time").textContent.replace(/[^0-9]/g, "")),
  }));
}

async function fillFollowsTheKey() {
  const [name, text] = fs.existsSync(fillFile) ? [path.basename(fillFile), fs.readFileSync(fillFile, "utf8")]
    : ["Fill.asm", OWN_FILL];
  if (!fs.existsSync(fillFile)) console.log(`run: ${fillFile || "no Fill.asm given"} is not there: the test's own fill loop runs`);
  const { page, errors } = await openWith(name, text);
  assert.deepEqual(await screenColours(page), { black: 0, white: PIXELS }, "a white screen before the run");
  await button(page, "Run").click();
  await statusMatches(page, /^Running/);
  // The speed: the clock's growth over two seconds of the page's time.
  await page.waitForTimeout(500);
  const first = await clockNow(page);
  await page.waitForTimeout(2000);
  const second = await clockNow(page);
  const speed = ((second.time - first.time) / (second.now - first.now)) * 1000;
  console.log(`run: full speed, ${name} with no key down: ${(speed / 1e6).toFixed(1)} million instructions a second ` +
    `(${second.time - first.time} instructions in ${(second.now - first.now).toFixed(0)} ms of the page's clock)`);
  assert.ok(second.time > first.time, "the clock goes on while the machine runs");
  const screen = page.getByRole("application", { name: "Screen" });
  await screen.focus();
  assert.equal(await page.evaluate(() => document.activeElement.id), "screen", "the screen takes focus");
  // From the key to the first black pixel drawn, as the page sees both.
  await page.evaluate(() => {
    let down = 0;
    document.getElementById("screen").addEventListener("keydown", () => { down = performance.now(); }, { once: true });
    const context = document.getElementById("screen").getContext("2d");
    const look = () => {
      if (down > 0 && context.getImageData(0, 0, 1, 1).data[0] === 0) window.keyToBlack = performance.now() - down;
      else requestAnimationFrame(look);
    };
    look();
  });
  await page.keyboard.down("a");
  await page.waitForFunction(() => window.keyToBlack !== undefined);
  const answered = await page.evaluate(() => window.keyToBlack);
  console.log(`run: from the key down to the first black pixel drawn: ${answered.toFixed(0)} ms, while the machine runs`);
  await screenIs(page, "black");
  // The key's Hack code in RAM 24576.
  await page.waitForFunction(() => document.getElementById("register-keyboard").textContent === "97");
  await page.screenshot({ path: path.join(shots, "run-fill-key-down.png") });
  await page.keyboard.up("a");
  await screenIs(page, "white");
  await page.waitForFunction(() => document.getElementById("register-keyboard").textContent === "0");
  // The keys beyond the printable ones have their Hack codes.
  for (const [key, code] of [["Enter", 128], ["Backspace", 129], ["ArrowLeft", 130], ["ArrowUp", 131], ["ArrowRight", 132],
    ["ArrowDown", 133], ["Escape", 140], ["F1", 141], ["Shift+Z", 90], ["7", 55], [" ", 32]]) {
    const last = key.split("+").at(-1);
    if (key.includes("+")) await page.keyboard.down("Shift");
    await page.keyboard.down(last === " " ? "Space" : last);
    await page.waitForFunction((want) => document.getElementById("register-keyboard").textContent === String(want), code);
    await page.keyboard.up(last === " " ? "Space" : last);
    if (key.includes("+")) await page.keyboard.up("Shift");
    await page.waitForFunction(() => document.getElementById("register-keyboard").textContent === "0");
  }
  await screenIs(page, "white");
  await page.screenshot({ path: path.join(shots, "run-fill-key-up.png") });
  await button(page, "Pause").click();
  await statusMatches(page, /^Paused at PC \d+, line \d+/);
  assert.deepEqual(errors, []);
  await page.context().close();
}

// The line of the editor that the PC's mark is on, and its number.
function markedLine(page) {
  return page.evaluate(() => {
    const marked = document.querySelectorAll("#editor .cm-pc-line");
    return [...marked].map((line) => line.textContent);
  });
}

async function clickGutterOfLine(page, number) {
  const line = page.locator("#editor .cm-line").nth(number - 1);
  const lineBox = await line.boundingBox();
  const gutterBox = await page.locator("#editor .cm-breakpoints").boundingBox();
  await page.mouse.click(gutterBox.x + gutterBox.width / 2, lineBox.y + lineBox.height / 2);
}

function ramRow(page, address) {
  return page.evaluate((at) => [...document.querySelectorAll("#ram-words tr")]
    .map((row) => [...row.children].map((cell) => cell.textContent))
    .find((cells) => cells[0] === String(at)), address);
}

async function breakpointAndStep() {
  const { page, errors } = await openWith("Sum.asm", SUM);
  await clickGutterOfLine(page, 16);
  await page.locator("#editor .cm-breakpoint").waitFor();
  await button(page, "Run").click();
  await statusMatches(page, /^Stopped at a breakpoint: PC 13, line 16$/);
  assert.deepEqual(await markedLine(page), ["    M=D+M    // sum += i"]);
  assert.deepEqual(await ramRow(page, 17), ["17", "sum", "0", "0x0000", "0000000000000000"], "sum before the first addition");
  await button(page, "Run").click();
  await statusMatches(page, /^Stopped at a breakpoint: PC 13, line 16$/);
  await page.waitForFunction(() => document.getElementById("register-time").textContent.startsWith("27 "));
  assert.deepEqual(await ramRow(page, 17), ["17", "sum", "1", "0x0001", "0000000000000001"], "sum after the first addition");
  assert.deepEqual(await ramRow(page, 16), ["16", "i", "2", "0x0002", "0000000000000010"]);
  await page.screenshot({ path: path.join(shots, "run-breakpoint.png") });
  // Step: one instruction, and the mark on the line of the next word.
  await button(page, "Step").click();
  await statusMatches(page, /^Stepped to PC 14, line 17$/);
  assert.deepEqual(await markedLine(page), ["    @i"]);
  await button(page, "Step").click();
  await statusMatches(page, /^Stepped to PC 15, line 18$/);
  assert.deepEqual(await markedLine(page), ["    M=M+1"]);
  assert.match(await page.locator("#register-a").textContent(), /^16 /, "A after @i");
  await page.screenshot({ path: path.join(shots, "run-step.png") });
  // The breakpoint stays while other lines change, and goes with its own.
  await page.getByRole("textbox", { name: "Source" }).click();
  await page.keyboard.press("Control+Home");
  await page.keyboard.type("// first\n");
  // The same program from other lines: the mark follows its line.
  await statusMatches(page, /^Stepped to PC 15, line 19$/);
  assert.deepEqual(await markedLine(page), ["    M=M+1"]);
  assert.equal(await page.locator("#editor .cm-breakpoint").count(), 1);
  // Another program: kept until Reset.
  await page.keyboard.type("@7\n");
  await page.waitForFunction(() => document.getElementById("machine-note").textContent.includes("Reset"));
  await page.keyboard.press("Control+Home");
  await page.keyboard.press("Shift+ArrowDown");
  await page.keyboard.press("Shift+ArrowDown");
  await page.keyboard.press("Delete");
  await page.keyboard.type("// first\n");
  await page.waitForFunction(() => /^Assembled Sum.asm: 20 words/.test(document.getElementById("status").textContent));
  await button(page, "Reset").click();
  await statusMatches(page, /^Ready at PC 0, line 3$/);
  await button(page, "Run").click();
  await statusMatches(page, /^Stopped at a breakpoint: PC 13, line 17$/);
  assert.deepEqual(await markedLine(page), ["    M=D+M    // sum += i"]);
  // A watch stops the machine when its word changes.
  await page.locator("#machine-breakpoint").click();
  await page.getByLabel("Stop when RAM changes at").fill("sum");
  await page.getByLabel("Stop when RAM changes at").press("Enter");
  await button(page, "Reset").click();
  await statusMatches(page, /^Ready/);
  assert.equal(await page.locator("#editor .cm-breakpoint").count(), 2, "the button set a breakpoint at the cursor");
  await button(page, "Run").click();
  await statusMatches(page, /^Stopped at a breakpoint: PC 13, line 17$/);
  await button(page, "Run").click();
  await statusMatches(page, /^Stopped: the watched word changed, PC 14, line 18$/);
  assert.deepEqual(await ramRow(page, 17), ["17", "sum", "1", "0x0001", "0000000000000001"]);
  await page.screenshot({ path: path.join(shots, "run-watch.png") });
  assert.deepEqual(errors, []);
  await page.context().close();
}

const CALL = `// Calls SUB, which adds 2 to x, and comes back.
    @RET
    D=A
    @R13
    M=D
    @SUB
    0;JMP
(RET)
    @x
    D=M
(DONE)
    @DONE
    0;JMP
(SUB)
    @x
    M=M+1
    @x
    M=M+1
    @R13
    A=M
    0;JMP
`;

// Step over an @ word and its jump runs the label's code and stops where
// it comes back; the name under the cursor shows its word.
async function stepOverAndTheCursorsWord() {
  const { page, errors } = await openWith("Call.asm", CALL);
  for (let i = 1; i <= 4; ++i) {
    await button(page, "Step").click();
    await statusMatches(page, new RegExp(`^Stepped to PC ${i}, line ${i + 2}$`));
  }
  await button(page, "Step over").click();
  await statusMatches(page, /^Stepped over to PC 6, line 9$/);
  assert.deepEqual(await markedLine(page), ["    @x"]);
  assert.deepEqual(await ramRow(page, 16), ["16", "x", "2", "0x0002", "0000000000000010"]);
  assert.match(await page.locator("#register-time").textContent(), /^13 /, "4 steps and 9 words stepped over");
  // Over a word that is no call: one word.
  await button(page, "Step over").click();
  await statusMatches(page, /^Stepped over to PC 7, line 10$/);
  // The name under the cursor: its address and value.
  await page.getByRole("textbox", { name: "Source" }).click();
  await page.keyboard.press("Control+Home");
  for (let i = 0; i < 8; ++i) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("End");
  await page.waitForFunction(() => document.getElementById("machine-word").textContent === "x: RAM 16 = 2  0x0002  0000000000000010");
  await page.keyboard.press("ArrowDown");
  await page.waitForFunction(() => document.getElementById("machine-word").textContent === "");
  await page.screenshot({ path: path.join(shots, "run-step-over.png") });
  assert.deepEqual(errors, []);
  await page.context().close();
}

async function seriousAxeViolations(page) {
  const axe = fs.readFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), "..", "node_modules", "axe-core", "axe.min.js"), "utf8");
  await page.evaluate(axe);
  return page.evaluate(async () => (await window.axe.run(document))
    .violations.filter((v) => v.impact === "serious" || v.impact === "critical").map((v) => `${v.id}: ${v.nodes.length}`));
}

async function accessibleName(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    const label = element.labels?.[0]?.textContent.trim().split("\n")[0];
    return element.getAttribute("aria-label") || label || element.textContent.trim().slice(0, 30);
  });
}

// From the report tabs to every control of the machine, and the machine
// run, paused and stepped, with no mouse.
async function keyboardAlone() {
  const { page, errors } = await openWith("Sum.asm", SUM, { bypassCSP: true });
  await page.locator("#tab-run").focus();
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("End");
  assert.equal(await page.locator("#tab-run").getAttribute("aria-selected"), "true");
  const reached = [];
  for (let i = 0; i < 16; ++i) {
    await page.keyboard.press("Tab");
    const name = await accessibleName(page);
    reached.push(name);
    if (name === "Run") {
      await page.keyboard.press("Enter");
      await statusMatches(page, /^Running/);
    } else if (name === "Pause") {
      await page.keyboard.press("Enter");
      await statusMatches(page, /^Paused/);
    }
  }
  for (const control of ["Run", "Pause", "Step", "Step over", "Reset", "Speed", "Breakpoint on the cursor",
    "Stop when RAM changes at", "Screen", "Show RAM at", "Open test"]) {
    assert.ok(reached.some((name) => name.startsWith(control)), `${control} is reached by Tab: ${JSON.stringify(reached)}`);
  }
  // Step and Reset by their keys; F9 in the editor sets a breakpoint.
  await page.locator("#machine-reset").focus();
  await page.keyboard.press("Enter");
  await statusMatches(page, /^Ready at PC 0/);
  await page.locator("#machine-step").focus();
  await page.keyboard.press("Space");
  await statusMatches(page, /^Stepped to PC 1, line 3$/);
  await page.getByRole("textbox", { name: "Source" }).focus();
  await page.keyboard.press("Control+Home");
  for (let i = 0; i < 15; ++i) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("F9");
  await page.locator("#editor .cm-breakpoint").waitFor();
  await page.locator("#machine-run").focus();
  await page.keyboard.press("Enter");
  await statusMatches(page, /^Stopped at a breakpoint: PC 13, line 16$/);
  await page.locator("#ram-address").focus();
  await page.keyboard.type("24576");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("ram-words").textContent.includes("RAM around 24576"));
  await page.screenshot({ path: path.join(shots, "run-keyboard.png") });
  // axe-core on the Run tab with its state shown.
  assert.deepEqual(await seriousAxeViolations(page), [], "serious or critical axe-core violations");
  assert.deepEqual(errors, []);
  await page.context().close();
}

const ADD = "// RAM[2] = RAM[0] + RAM[1]\n@R0\nD=M\n@R1\nD=D+M\n@R2\nM=D\n(END)\n@END\n0;JMP\n";
const ADD_TST = "load Add.asm,\noutput-file Add.out,\ncompare-to Add.cmp,\n" +
  "output-list RAM[0]%D2.6.2 RAM[1]%D2.6.2 RAM[2]%D2.6.2;\n" +
  "set RAM[0] 2, set RAM[1] 3, repeat 10 { ticktock; } output;\n" +
  "set PC 0, set RAM[0] -7, set RAM[1] 4, repeat 10 { ticktock; } output;\n";
const ADD_CMP = "|  RAM[0]  |  RAM[1]  |  RAM[2]  |\r\n|       2  |       3  |       5  |\r\n" +
  "|      -7  |       4  |      -3  |";

const chosen = (name, text) => ({ name, mimeType: "text/plain", buffer: Buffer.from(text) });

async function testStatus(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById("test-status").textContent),
    pattern.source);
}

async function testInThePage() {
  const { page, errors } = await openWith("Add.asm", ADD, { bypassCSP: true });
  const open = page.getByRole("region", { name: "Test" }).getByRole("button", { name: "Open test", exact: true });
  await open.waitFor();
  await page.locator("#open-test-files").setInputFiles([chosen("Add.tst", ADD_TST), chosen("Add.cmp", ADD_CMP)]);
  await testStatus(page, /^Add\.tst: passed \(3 lines compared, 20 ticks\)$/);
  assert.deepEqual(await page.locator("#test-out li").allTextContents(), ADD_CMP.split("\r\n"));
  assert.equal(await page.locator("#test-out li.differs").count(), 0);
  await page.screenshot({ path: path.join(shots, "run-test-passed.png"), fullPage: true });
  // Broken in the editor: the script runs the editor's source.
  await page.getByRole("textbox", { name: "Source" }).click();
  await page.keyboard.press("Control+Home");
  for (let i = 0; i < 4; ++i) await page.keyboard.press("ArrowDown");
  await page.keyboard.press("End");
  await page.keyboard.press("Shift+Home");
  await page.keyboard.type("D=D-M");
  await page.waitForFunction(() => /^Assembled Add\.asm/.test(document.getElementById("status").textContent));
  await page.locator("#open-test-files").setInputFiles([chosen("Add.tst", ADD_TST), chosen("Add.cmp", ADD_CMP)]);
  await testStatus(page, /^Add\.tst: failed at line 2 of Add\.cmp$/);
  assert.deepEqual(await page.locator("#test-out li.differs").allTextContents(), ["|       2  |       3  |      -1  |"]);
  assert.deepEqual(await page.locator("#test-compare li.differs").allTextContents(), ["|       2  |       3  |       5  |"]);
  assert.equal(await page.locator("#test-out li.differs").getAttribute("value"), "2");
  const explained = await page.locator("#test-text").textContent();
  assert.match(explained, /RAM\[2\]: expected "       5  ", written "      -1  "/);
  assert.match(explained, /RAM\[2\] was last written at tick 6 by ROM 5, line 7 of Add\.asm: M=D/);
  await page.screenshot({ path: path.join(shots, "run-test-failed.png"), fullPage: true });
  assert.deepEqual(await seriousAxeViolations(page), [], "serious or critical axe-core violations with a test shown");
  await page.getByRole("button", { name: /^last written by line 7 of Add\.asm/ }).click();
  await page.waitForFunction(() => document.querySelector("#editor .cm-activeLine")?.textContent === "M=D");
  assert.match(await page.locator("#line-info").textContent(), /^Line 7: address 5/);
  // The course's Mult, with its own program.
  const mult = path.join(tstFolder, "Mult");
  if (tstFolder && fs.existsSync(mult)) {
    await page.locator("#open-test-files").setInputFiles(["Mult.tst", "Mult.cmp", "Mult.asm"].map((name) => path.join(mult, name)));
    await testStatus(page, /^Mult\.tst: passed \(7 lines compared, 630 ticks\)$/);
    // Mult broken by one instruction in the editor fails where the
    // module's test() says, with its explanation.
    const broken = fs.readFileSync(path.join(mult, "Mult.asm"), "utf8").replace("M=M+D", "M=M-D");
    assert.notEqual(broken, fs.readFileSync(path.join(mult, "Mult.asm"), "utf8"));
    const files = Object.fromEntries(["Mult.tst", "Mult.cmp"].map((name) => [name, fs.readFileSync(path.join(mult, name))]));
    const { default: createTolvar } = await import(path.join(build, "tolvar.mjs"));
    const expected = (await createTolvar()).test(files["Mult.tst"], { ...files, "Mult.asm": broken }, { name: "Mult.tst" });
    assert.equal(expected.outcome, "failed");
    page.once("dialog", (dialog) => dialog.accept());
    await page.locator("#open-source").setInputFiles(chosen("Mult.asm", broken));
    await page.waitForFunction(() => /^Assembled Mult\.asm/.test(document.getElementById("status").textContent));
    await page.locator("#open-test-files").setInputFiles(["Mult.tst", "Mult.cmp"].map((name) => path.join(mult, name)));
    await testStatus(page, /^Mult\.tst: failed at line \d+ of Mult\.cmp$/);
    assert.equal(await page.locator("#test-status").textContent(), expected.stdout.split("\n")[0]);
    assert.equal(await page.locator("#test-text").textContent(), expected.stdout);
    const failedLine = expected.results.scripts[0].failure.line;
    assert.equal(await page.locator("#test-out li.differs").getAttribute("value"), String(failedLine));
    // Indented, so that no line of it reads as the closing count of a run.
    console.log(`run: a broken Mult in the page:\n${expected.stdout.trimEnd().replace(/^/gm, "    ")}`);
    await page.screenshot({ path: path.join(shots, "run-test-mult-broken.png"), fullPage: true });
  } else {
    console.log(`run: the course's Mult is not there (${mult}): only the page's own test script runs`);
  }
  assert.deepEqual(errors, []);
  await page.context().close();
}

// The program a script loads: chosen, it is run as chosen and its lines
// are said, not linked, as the editor's source may be another; not chosen,
// a .asm is the editor's source and a .hack the object code it assembles
// to (or that a chosen .asm of its name does), whose ROM addresses the
// buttons take back to the editor's lines.
async function programChosenOrNot() {
  const mult = path.join(tstFolder, "Mult");
  if (!tstFolder || !fs.existsSync(mult)) {
    console.log(`run: the course's Mult is not there (${mult}): the programs chosen or not are not tried`);
    return;
  }
  const read = (name) => fs.readFileSync(path.join(mult, name), "utf8");
  const good = read("Mult.asm");
  const broken = good.replace("M=M+D", "M=M-D");
  const hackScript = read("Mult.tst").replace("load Mult.asm", "load Mult.hack");
  assert.notEqual(hackScript, read("Mult.tst"));
  const { default: createTolvar } = await import(path.join(build, "tolvar.mjs"));
  const tolvar = await createTolvar();
  const expected = tolvar.test(read("Mult.tst"), { "Mult.cmp": read("Mult.cmp"), "Mult.asm": broken }, { name: "Mult.tst" });
  const writer = expected.results.scripts[0].failure.writer.instruction;
  assert.equal(writer.text, "M=M-D");
  const { page, errors } = await openWith("Mult.asm", good, { bypassCSP: true });
  // Opening a file over a typed source asks first.
  page.on("dialog", (dialog) => dialog.accept());
  const hackTest = [chosen("Mult.tst", hackScript), chosen("Mult.cmp", read("Mult.cmp"))];
  await page.locator("#open-test-files").setInputFiles(hackTest);
  await testStatus(page, /^Mult\.tst: passed \(7 lines compared, 630 ticks\)$/);
  assert.equal(await page.locator("#test-program").textContent(), "Mult.hack: the editor's Mult.asm, assembled");
  // Broken in the editor: the .hack's ROM address is the editor's line.
  await page.locator("#open-source").setInputFiles(chosen("Mult.asm", broken));
  await page.waitForFunction(() => /^Assembled Mult\.asm/.test(document.getElementById("status").textContent));
  await page.locator("#open-test-files").setInputFiles(hackTest);
  await testStatus(page, /^Mult\.tst: failed at line 5 of Mult\.cmp$/);
  assert.match(await page.locator("#test-text").textContent(), new RegExp(`last written at tick \\d+ by ROM ${writer.pc}\n`));
  const places = page.locator("#test-places");
  const button = places.getByRole("button", {
    name: `last written by ROM ${writer.pc}, line ${writer.line} of the editor's Mult.asm, M=M-D: go to the line`,
  });
  assert.equal(await button.textContent(), `ROM ${writer.pc}, line ${writer.line} of the editor's Mult.asm: M=M-D`);
  await page.screenshot({ path: path.join(shots, "run-test-hack-from-editor.png"), fullPage: true });
  await button.click();
  await page.waitForFunction(() => document.querySelector("#editor .cm-activeLine")?.textContent.trim() === "M=M-D");
  assert.match(await page.locator("#line-info").textContent(), new RegExp(`^Line ${writer.line}: address ${writer.pc}`));
  // Not assembling, the editor's source gives no object code to test.
  await page.getByRole("textbox", { name: "Source" }).click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type("\nD=Q\n");
  await page.waitForFunction(() => /no object code/.test(document.getElementById("status").textContent));
  await page.locator("#open-test-files").setInputFiles(hackTest);
  await testStatus(page, /^The test did not run: it loads Mult\.hack, the object code of the source in the editor, and Mult\.asm must assemble for that \(line \d+: unknown comp field "Q"\)$/);
  assert.equal(await places.locator("button").count(), 0);
  // A chosen .asm that is not the editor's: run as chosen, its lines said.
  await page.locator("#open-source").setInputFiles(chosen("Mult.asm", `// the editor's own\n${good}`));
  await page.waitForFunction(() => /^Assembled Mult\.asm/.test(document.getElementById("status").textContent));
  await page.locator("#open-test-files").setInputFiles([chosen("Mult.tst", read("Mult.tst")), chosen("Mult.cmp", read("Mult.cmp")),
    chosen("Mult.asm", broken)]);
  await testStatus(page, /^Mult\.tst: failed at line 5 of Mult\.cmp$/);
  assert.equal(await page.locator("#test-text").textContent(), expected.stdout);
  assert.equal(await page.locator("#test-program").textContent(), "Mult.asm: the chosen file");
  assert.equal(await places.locator("button").count(), 0, "no button goes to a line of the editor's other source");
  assert.deepEqual(await places.locator("p").allTextContents(), [
    `Last written by line ${writer.line} of Mult.asm, the chosen file: M=M-D`,
    `The machine at line ${expected.results.scripts[0].failure.source.line} of Mult.asm, the chosen file: ` +
      expected.results.scripts[0].failure.source.text,
  ]);
  await page.screenshot({ path: path.join(shots, "run-test-chosen-asm.png"), fullPage: true });
  // A chosen .hack: its ROM addresses, as it has no lines.
  const brokenHack = tolvar.assemble(broken, {}).hack;
  await page.locator("#open-test-files").setInputFiles([...hackTest, chosen("Mult.hack", brokenHack)]);
  await testStatus(page, /^Mult\.tst: failed at line 5 of Mult\.cmp$/);
  assert.equal(await page.locator("#test-program").textContent(), "Mult.hack: the chosen file");
  assert.equal(await places.locator("button").count(), 0);
  assert.equal(await places.locator("p").first().textContent(), `Last written by ROM ${writer.pc} of Mult.hack, the chosen file`);
  // A chosen .asm for the .hack the script loads is the program assembled.
  await page.locator("#open-test-files").setInputFiles([...hackTest, chosen("Mult.asm", broken)]);
  await testStatus(page, /^Mult\.tst: failed at line 5 of Mult\.cmp$/);
  assert.equal(await page.locator("#test-program").textContent(), "Mult.hack: the chosen Mult.asm, assembled");
  assert.equal(await places.locator("button").count(), 0);
  assert.equal(await places.locator("p").first().textContent(),
    `Last written by ROM ${writer.pc}, line ${writer.line} of the chosen Mult.asm: M=M-D`);
  await page.locator("#open-test-files").setInputFiles([...hackTest, chosen("Mult.asm", "D=Q\n")]);
  await testStatus(page, /^The test did not run: it loads Mult\.hack, the object code of the chosen Mult\.asm, which must assemble for that \(line 1: unknown comp field "Q"\)$/);
  assert.deepEqual(errors, []);
  await page.context().close();
}

// A script that does not end (loops without a tick, inside a loop: no
// budget of ticks holds them, and the budget of passes holds each loop on
// its own) holds up neither the machine nor the next test, which takes
// its place; the test opened last is the one shown, however long an
// earlier one's files take to read.
// A watch on the keyboard's word stops the machine at a key, which the
// page writes between the machine's runs, as a person presses it; a
// breakpoint where no word comes says that it stops nothing.
async function watchTheKeyboard() {
  const { page, errors } = await openWith("Wait.asm", "// waits\n(LOOP)\n    @LOOP\n    0;JMP\n");
  await page.getByLabel("Stop when RAM changes at").fill("KBD");
  await page.getByLabel("Stop when RAM changes at").press("Enter");
  await button(page, "Run").click();
  await statusMatches(page, /^Running/);
  await page.getByRole("application", { name: "Screen" }).focus();
  await page.keyboard.down("x");
  await statusMatches(page, /^Stopped: the watched word changed, PC [01], line [34]$/);
  assert.equal(await page.locator("#register-keyboard").textContent(), "120");
  await button(page, "Run").click();
  await statusMatches(page, /^Running/);
  // Leaving the screen let the key go; the next one stops it again.
  await page.getByRole("application", { name: "Screen" }).focus();
  await page.keyboard.up("x");
  await page.keyboard.down("y");
  await statusMatches(page, /^Stopped: the watched word changed/);
  assert.equal(await page.locator("#register-keyboard").textContent(), "121");
  await page.keyboard.up("y");
  // A breakpoint after the last word stops nothing, and says so.
  await page.getByRole("textbox", { name: "Source" }).click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type("// the end\n");
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("F9");
  await page.waitForFunction(() => document.getElementById("machine-breakpoint-note").textContent ===
    "The breakpoint on line 5 stops nothing: no instruction comes at or after it.");
  await page.screenshot({ path: path.join(shots, "run-watch-keyboard.png") });
  await page.keyboard.press("F9");
  await page.waitForFunction(() => document.getElementById("machine-breakpoint-note").textContent === "");
  assert.deepEqual(errors, []);
  await page.context().close();
}

const FOREVER = "load Add.asm, repeat { repeat 1000000 { set RAM[0] 1; } }";

async function testsThatDoNotEnd() {
  const { page, errors } = await openWith("Add.asm", ADD, { bypassCSP: true });
  const files = page.locator("#open-test-files");
  await files.setInputFiles([chosen("Forever.tst", FOREVER)]);
  await testStatus(page, /^Running Forever\.tst…$/);
  await button(page, "Run").click();
  await statusMatches(page, /^Running/);
  await button(page, "Pause").click();
  await statusMatches(page, /^Paused at PC \d+, line \d+$/);
  await button(page, "Step").click();
  await statusMatches(page, /^Stepped to PC \d+, line \d+$/);
  assert.equal(await page.locator("#test-status").textContent(), "Running Forever.tst…");
  await page.getByRole("button", { name: "Stop test" }).click();
  await testStatus(page, /^Forever\.tst: stopped before it ended$/);
  assert.equal(await page.getByRole("button", { name: "Stop test" }).isDisabled(), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), "open-test", "the focus is not lost with the button");
  await page.screenshot({ path: path.join(shots, "run-test-stopped.png"), fullPage: true });
  await files.setInputFiles([chosen("Forever.tst", FOREVER)]);
  await testStatus(page, /^Running Forever\.tst…$/);
  await files.setInputFiles([chosen("Add.tst", ADD_TST), chosen("Add.cmp", ADD_CMP)]);
  await testStatus(page, /^Add\.tst: passed \(3 lines compared, 20 ticks\)$/);
  // A slow disk: the first test's files are read after the second's.
  await page.evaluate(() => {
    const read = File.prototype.arrayBuffer;
    let release;
    window.released = new Promise((resolve) => { release = resolve; });
    window.release = release;
    File.prototype.arrayBuffer = function () {
      return this.name === "Slow.tst" ? window.released.then(() => read.call(this)) : read.call(this);
    };
  });
  await files.setInputFiles([chosen("Slow.tst", "load Add.asm, output-file Slow.out, output-list RAM[0]%D1.6.1; output;")]);
  await files.setInputFiles([chosen("Add.tst", ADD_TST), chosen("Add.cmp", ADD_CMP)]);
  await testStatus(page, /^Add\.tst: passed/);
  await page.evaluate(() => window.release());
  // What the slow read would show comes at once after it, if at all.
  await page.waitForTimeout(500);
  assert.match(await page.locator("#test-status").textContent(), /^Add\.tst: passed/);
  assert.equal(await page.locator("#test-out-title").textContent(), "Add.out");
  // Rows written for ever: the test runs out of memory, says so, and the
  // next one runs.
  await files.setInputFiles([chosen("Rows.tst", "load Add.asm, output-file Rows.out, output-list RAM[0]%D1.6.1 RAM[1]%D1.6.1; repeat { ticktock; output; }")]);
  await testStatus(page, /^The test did not run: it ran out of memory$/);
  await files.setInputFiles([chosen("Add.tst", ADD_TST), chosen("Add.cmp", ADD_CMP)]);
  await testStatus(page, /^Add\.tst: passed/);
  assert.deepEqual(errors, []);
  await page.context().close();
}

// What a script names in its comments is not what it reads; a name of a
// chosen file is text, never markup; a 10 MB script writing a million
// rows shows the rows around the first that differs, not all of them.
async function testsAsAUserGivesThem() {
  const { page, errors } = await openWith("Add.asm", ADD.replace("D=D+M", "D=D-M"), { bypassCSP: true });
  const files = page.locator("#open-test-files");
  const commented = "// load Other.asm, compare-to Other.cmp\n" + ADD_TST;
  await files.setInputFiles([chosen("Add.tst", commented), chosen("Add.cmp", ADD_CMP)]);
  await testStatus(page, /^Add\.tst: failed at line 2 of Add\.cmp$/);
  const writer = page.getByRole("button", { name: /^last written by line 7 of Add\.asm/ });
  assert.equal(await page.locator("#test-compare li").count(), 3);
  // The source edited after the test: its line 7 is another line now.
  await page.getByRole("textbox", { name: "Source" }).click();
  await page.keyboard.press("Control+Home");
  await page.keyboard.type("// a line more\n");
  await writer.click();
  assert.equal(await writer.textContent(), "Line 7 of Add.asm: M=D (this line has changed in the editor since the test ran)");
  assert.equal(await writer.isDisabled(), true);
  assert.equal(await page.locator("#editor .cm-activeLine").textContent(), "// RAM[2] = RAM[0] + RAM[1]", "the cursor stays where it was typed");
  const marked = '<img src=x onerror="window.injected=1">.tst';
  await files.setInputFiles([chosen(marked, ADD_TST), chosen("Add.cmp", ADD_CMP)]);
  await testStatus(page, /^<img src=x onerror="window\.injected=1">\.tst: failed at line 2 of Add\.cmp$/);
  assert.equal(await page.locator("#test img").count(), 0);
  assert.equal(await page.evaluate(() => window.injected), undefined);
  // A script's error is the outcome, not the count of its errors.
  const binary = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0, 0xff]);
  await files.setInputFiles([chosen("Bin.tst", "load Bin.hack, output-list RAM[0]%D1.6.1; output;"),
    { name: "Bin.hack", mimeType: "application/octet-stream", buffer: binary }]);
  await testStatus(page, /^Bin\.tst:1:6: error: line 1 of "Bin\.hack" is not 16 binary digits$/);
  await files.setInputFiles([{ name: "Bin.tst", mimeType: "application/octet-stream", buffer: binary }]);
  await testStatus(page, /^Bin\.tst:1:1: error: unexpected character "\\x89"$/);
  // Two scripts: which one is meant is asked, not guessed.
  await files.setInputFiles([chosen("One.tst", ADD_TST), chosen("Two.tst", ADD_TST), chosen("Add.cmp", ADD_CMP)]);
  await testStatus(page, /^Choose one \.tst: One\.tst and Two\.tst were chosen\.$/);
  // A million rows, of which the 600,001st differs from the compare file's,
  // where the run stops.
  const rows = 1_000_000;
  const script = "load Add.asm, output-file Many.out, compare-to Many.cmp, output-list RAM[0]%D1.6.1;\n" +
    "output;\n".repeat(rows) + "// end\n";
  assert.ok(script.length > 8_000_000);
  const cmp = ["| RAM[0] |", ...Array(600_000).fill("|      0 |"), "|      1 |", ...Array(rows - 600_001).fill("|      0 |")]
    .join("\r\n") + "\r\n";
  await files.setInputFiles([chosen("Many.tst", script), chosen("Many.cmp", cmp)]);
  await testStatus(page, /^Many\.tst: failed at line 600002 of Many\.cmp$/);
  for (const list of ["#test-out", "#test-compare"]) {
    const items = page.locator(`${list} li`);
    assert.ok(await items.count() <= 2002, `${list}: ${await items.count()} lines drawn`);
    assert.equal(await page.locator(`${list} li.differs`).getAttribute("value"), "600002");
    assert.equal(await items.first().textContent(), "lines 1 to 599,001 not shown");
  }
  assert.equal(await page.locator("#test-compare li").last().textContent(), "and 399,000 more lines, not shown");
  assert.equal(await page.locator("#test-out li").last().textContent(), "|      0 |");
  await page.screenshot({ path: path.join(shots, "run-test-many-rows.png"), fullPage: true });
  assert.deepEqual(errors, []);
  await page.context().close();
}

try {
  await watchTheKeyboard();
  await testsThatDoNotEnd();
  await testsAsAUserGivesThem();
  await programChosenOrNot();
  await testInThePage();
  await fillFollowsTheKey();
  await breakpointAndStep();
  await stepOverAndTheCursorsWord();
  await keyboardAlone();
  console.log(`run: the Run tab's checks pass in Chromium ${browser.version()}; screenshots in ${shots}`);
} finally {
  await browser.close();
}
