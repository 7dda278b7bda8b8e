// Fills a DOCX template with docxtemplater and pizzip: node run_docxtemplater.js TEMPLATE DATA.json OUT.docx
"use strict";
const fs = require("fs");
const PizZip = require("pizzip");
const Docxtemplater = require("docxtemplater");

const [template, dataFile, out] = process.argv.slice(2);
if (!out) {
  console.error("usage: run_docxtemplater.js TEMPLATE DATA.json OUT.docx");
  process.exit(2);
}
const data = JSON.parse(fs.readFileSync(dataFile, "utf8"));
const doc = new Docxtemplater(new PizZip(fs.readFileSync(template)), { paragraphLoop: true, linebreaks: true });
doc.render(data);
fs.writeFileSync(out, doc.getZip().generate({ type: "nodebuffer", compression: "DEFLATE" }));
