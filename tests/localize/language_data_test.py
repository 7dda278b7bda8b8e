#!/usr/bin/env python3
"""The checks of make_language_tables.py: each broken data file is refused with its reason."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Core", "Source", "languages",
                      "make_language_tables.py")

HEADER = ["@module   Qnalutf8_de", "@name     German", "@base     Qnalutf8_engus"]


def check(lines, file_name="Qnalutf8_de.lang"):
    """The checker's exit status and messages for one file holding these lines."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, file_name)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        run = subprocess.run([sys.executable, SCRIPT, "--check", path], capture_output=True, text=True)
        return run.returncode, run.stderr


class LanguageDataChecks(unittest.TestCase):
    def test_a_sound_file_passes(self):
        status, errors = check(HEADER + [
            "# a comment", "",
            'qnm_menu_Report = "&Bericht"',
            'qnm_ri_From   =   " von "',
            'qnm_err_ExprParser = "%s in \\"%s\\" an Position %d"',
            'qnm_vv_ShapeScaleX = "S&kalierung:"',  # a literal "%" may be dropped
            'qnm_vv_ZoneSize = "Zonengröße, %"',
            'qnm_act_CrossTabH = "Kreuztabelle|Definiert die Kreuztabelle"',
        ])
        self.assertEqual((status, errors), (0, ""))

    def test_each_fault_is_refused_with_its_line_and_reason(self):
        cases = [
            (HEADER + ['qnm_nosuch = "x"'], ":4: unknown id qnm_nosuch"),
            (HEADER + ['qnm_menu_Report = "a"', 'qnm_menu_Report = "b"'], ":5: qnm_menu_Report listed twice"),
            (HEADER + ['qnm_Empty = " "'], "qnm_Empty: entry 0 must be empty"),
            (HEADER + ['qnm_flt_QN = "Vorlagen|*.qnt"'], "the file filter must name (*.qn)|*.qn"),
            (HEADER + ['qnm_ri_ValuesFromRange = "%s bis %s, Schritt %s"'], "placeholders ['%s', '%s', '%s']"),
            (HEADER + ['qnm_err_ExprParser = "%d: %s in %s"'], "placeholders ['%d', '%s', '%s']"),
            (HEADER + ['qnm_act_CrossTabH = "Kreuztabelle"'], "0 vertical bars where English has 1"),
            (HEADER + ['qnm_ri_Cell = "Zelle|Tabelle"'], "1 vertical bars where English has 0"),
            (HEADER + ['qnm_ri_Cell = "Zelle\\x"'], "unknown escape \\x"),
            (HEADER + ['qnm_ri_Cell = "Ze\tlle"'], "control character U+0009"),
            (HEADER + ['qnm_ri_Cell = "Zelle'], "no closing quote"),
            (HEADER + ['qnm_ri_Cell = "Zelle" x'], "text after the closing quote"),
            (HEADER + ['qnm_ri_Cell: "Zelle"'], 'expected: id = "text"'),
            (HEADER + ["@author somebody"], "unknown directive @author"),
            (["@module   Qnalutf8_fr", "@name     German", "@base     Qnalutf8_engus"],
             "@module is Qnalutf8_fr, the file name says Qnalutf8_de"),
            (["@module   Qnalutf8_de", "@name     Deutsch", "@base     Qnalutf8_engus"],
             '@name must be "German" for Qnalutf8_de'),
            (["@module   Qnalutf8_de", "@name     German", "@base     Qnalutf8_fr"], "@base must be one of"),
            (["@module   Qnalutf8_xx", "@name     German", "@base     Qnalutf8_engus"],
             "module Qnalutf8_xx is not in LanguageOrder.txt"),
        ]
        for lines, reason in cases:
            with self.subTest(reason=reason):
                name = "Qnalutf8_xx.lang" if "Qnalutf8_xx" in lines[0] else "Qnalutf8_de.lang"
                status, errors = check(lines, name)
                self.assertEqual(status, 1, errors)
                self.assertIn(reason, errors)


if __name__ == "__main__":
    unittest.main()
