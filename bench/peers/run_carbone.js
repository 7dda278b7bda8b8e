// Fills a DOCX template with carbone, DOCX to DOCX (no format conversion, so no office suite is needed):
//   node run_carbone.js TEMPLATE DATA.json OUT.docx
"use strict";
const fs = require("fs");
const carbone = require("carbone");

const [template, dataFile, out] = process.argv.slice(2);
if (!out) {
  console.error("usage: run_carbone.js TEMPLATE DATA.json OUT.docx");
  process.exit(2);
}
const data = JSON.parse(fs.readFileSync(dataFile, "utf8"));
carbone.render(template, data, {}, (err, result) => {
  if (err) {
    console.error("carbone: " + err);
    process.exit(1);
  }
  fs.writeFileSync(out, result);
  process.exit(0);
});
