// The page in Debian's Chromium, headless, opened from disk: typing with
// its problems, a fix, the object code, a compare, a program of 30,000
// lines, the keyboard alone, dark colours and 200% zoom; no request may
// leave the page. Screenshots go to BUILD_FOLDER/screenshots.
//
//   node test/page.mjs BUILD_FOLDER LARGE_PROGRAM.asm
import { chromium } from "playwright-core";
import assert from "node:assert/strict";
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

try {
  const { page, errors } = await typingShowsProblemsAndFix();
  await referenceIsExplained(page);
  await tabsShowTheReports(page);
  await loneCarriageReturn(page);
  await dropOpensAFile(page);
  await largeProgramStaysResponsive(page);
  assert.deepEqual(errors, []);
  await page.context().close();
  await keyboardAlone();
  await darkAndZoomed();
  assert.deepEqual(requests, [], "requests that left the page");
  console.log(`page: ${pageBytes} bytes; all checks pass in Chromium ${browser.version()}; screenshots in ${shots}`);
} finally {
  await browser.close();
}
