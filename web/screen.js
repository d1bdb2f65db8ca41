// The Hack screen and keyboard as the page shows and reads them: 512 by
// 256 pixels from the screen's 8192 words, black on white, and the Hack
// code of a key.

const WIDTH = 512;
const HEIGHT = 256;
// ImageData's bytes are R, G, B, A; as a little-endian word, A is high.
const BLACK = 0xff000000;
const WHITE = 0xffffffff;
const little = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
const black = little ? BLACK : 0x000000ff;

let image = null;

// Row r's 32 words from word 32r; bit 0 of a word is its leftmost pixel.
export function drawScreen(canvas, words) {
  const context = canvas.getContext("2d");
  if (image === null) image = context.createImageData(WIDTH, HEIGHT);
  const pixels = new Uint32Array(image.data.buffer);
  for (let i = 0; i < words.length; ++i) {
    const word = words[i];
    const at = i * 16;
    if (word === 0) {
      pixels.fill(WHITE, at, at + 16);
      continue;
    }
    for (let bit = 0; bit < 16; ++bit) pixels[at + bit] = (word >> bit) & 1 ? black : WHITE;
  }
  context.putImageData(image, 0, 0);
}

// The keys the Hack character set names beyond the printable ones.
const SPECIAL = {
  Enter: 128, Backspace: 129, ArrowLeft: 130, ArrowUp: 131, ArrowRight: 132, ArrowDown: 133,
  Home: 134, End: 135, PageUp: 136, PageDown: 137, Insert: 138, Delete: 139, Escape: 140,
  F1: 141, F2: 142, F3: 143, F4: 144, F5: 145, F6: 146, F7: 147, F8: 148, F9: 149, F10: 150,
  F11: 151, F12: 152,
};

// The Hack code of a key event: a printable character is its own code
// (32-126), the others as SPECIAL; 0 for a key the keyboard does not have,
// or one held with Control, Alt or Meta, which stays the browser's.
export function keyCode(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return 0;
  if (Object.hasOwn(SPECIAL, event.key)) return SPECIAL[event.key];
  if (event.key.length === 1) {
    const code = event.key.charCodeAt(0);
    if (code >= 32 && code <= 126) return code;
  }
  return 0;
}
