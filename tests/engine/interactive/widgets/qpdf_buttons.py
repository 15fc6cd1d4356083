"""Prints, for each check box and radio button widget qpdf finds in the file, one line: the
field's full name, its value and the widget's appearance state (qpdf's forms)."""
import json
import subprocess
import sys

shown = subprocess.run(["qpdf", "--json", "--json-key=acroform", sys.argv[1]], capture_output=True, text=True)
if shown.returncode not in (0, 3):
    sys.exit(shown.stderr)
for field in json.loads(shown.stdout)["acroform"]["fields"]:
    if field["ischeckbox"] or field["isradiobutton"]:
        print("%s\t%s\t%s" % (field["fullname"], field["value"], field["annotation"]["appearancestate"]))
