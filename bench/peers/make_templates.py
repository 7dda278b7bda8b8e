#!/usr/bin/env python3
"""Writes the DOCX templates of the other engines: one table of five columns with a header row, for the
flat table and for master-detail, in each engine's own tag syntax.

  make_templates.py OUTDIR

Writes OUTDIR/docxtemplater_table.docx, docxtemplater_md.docx, carbone_table.docx, carbone_md.docx.
"""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>"""

DOC_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"></Relationships>"""

HEADER = ["Id", "Name", "City", "Amount", "Day"]
MD_HEADER = ["Id / Line", "Name / Product", "City / Qty", "Price", "Amount"]


def cell(text):
    return ('<w:tc><w:tcPr><w:tcW w:w="1800" w:type="dxa"/></w:tcPr><w:p><w:r><w:t xml:space="preserve">%s'
            '</w:t></w:r></w:p></w:tc>' % escape(text))


def row(texts):
    return "<w:tr>" + "".join(cell(t) for t in texts) + "</w:tr>"


def document(title, rows):
    grid = "".join('<w:gridCol w:w="1800"/>' for _ in range(5))
    table = ('<w:tbl><w:tblPr><w:tblW w:w="9000" w:type="dxa"/></w:tblPr><w:tblGrid>%s</w:tblGrid>%s</w:tbl>'
             % (grid, "".join(row(r) for r in rows)))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
            '<w:p><w:r><w:t>%s</w:t></w:r></w:p>%s<w:p/>'
            '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>'
            % (escape(title), table))


def write_docx(path, title, rows):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("word/_rels/document.xml.rels", DOC_RELS)
        z.writestr("word/document.xml", document(title, rows))


TEMPLATES = {
    # docxtemplater: a loop opened and closed in one row repeats the row; a loop over two rows repeats both.
    "docxtemplater_table.docx": ("Rows", [
        HEADER,
        ["{#rows}{Id}", "{Name}", "{City}", "{Amount}", "{Day}{/rows}"],
    ]),
    "docxtemplater_md.docx": ("Masters and details", [
        MD_HEADER,
        ["{#masters}{Id}", "{Name}", "{City}", "", ""],
        ["{#details}{Line}", "{Product}", "{Qty}", "{Price}", "{/details}{/masters}"],
    ]),
    # carbone: the rows of [i] and [i+1] mark what repeats.
    "carbone_table.docx": ("Rows", [
        HEADER,
        ["{d.rows[i].Id}", "{d.rows[i].Name}", "{d.rows[i].City}", "{d.rows[i].Amount}", "{d.rows[i].Day}"],
        ["{d.rows[i+1].Id}", "", "", "", ""],
    ]),
    "carbone_md.docx": ("Masters and details", [
        MD_HEADER,
        ["{d.masters[i].Id}", "{d.masters[i].Name}", "{d.masters[i].City}", "", ""],
        ["{d.masters[i].details[i].Line}", "{d.masters[i].details[i].Product}", "{d.masters[i].details[i].Qty}",
         "{d.masters[i].details[i].Price}", ""],
        ["{d.masters[i].details[i+1].Line}", "", "", "", ""],
        ["{d.masters[i+1].Id}", "", "", "", ""],
    ]),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_templates.py OUTDIR")
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, (title, rows) in TEMPLATES.items():
        write_docx(os.path.join(sys.argv[1], name), title, rows)


if __name__ == "__main__":
    main()
