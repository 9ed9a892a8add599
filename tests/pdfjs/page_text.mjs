// Prints the text pdf.js finds in a PDF: each page's getTextContent items joined, a line break
// where pdf.js marks the end of a line, and a form feed after each page.
// Usage: node page_text.mjs file.pdf
import { readFileSync } from "node:fs";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";

const data = new Uint8Array(readFileSync(process.argv[2]));
const pdf = await getDocument({ data, verbosity: 0, useSystemFonts: false }).promise;
let out = "";
for (let n = 1; n <= pdf.numPages; n++) {
  const page = await pdf.getPage(n);
  const content = await page.getTextContent();
  for (const item of content.items) {
    out += item.str ?? "";
    if (item.hasEOL) out += "\n";
  }
  out += "\f";
}
process.stdout.write(out);
