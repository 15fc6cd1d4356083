"""What the annotation tests' qpdf scripts share: a file read through qpdf --json (version 2),
with its objects by "N G R" key and its trailer."""
import json
import subprocess
import sys


class QpdfFile:
    def __init__(self, path, password=None):
        # Only the sections read here: qpdf gives up on the form section of some files.
        command = ["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf"]
        if password is not None:
            command.append("--password=" + password)
        command.append(path)
        # qpdf gives its JSON also for a file it warns about (exit status 3) or finds errors in (2).
        done = subprocess.run(command, capture_output=True)
        if done.returncode not in (0, 2, 3) or not done.stdout:
            sys.exit("qpdf: " + done.stderr.decode(errors="replace"))
        data = json.loads(done.stdout)
        self.pages = data["pages"]
        self.objects = {}
        self.streams = {}
        self.trailer = {}
        for entry in data["qpdf"][1:]:
            for key, value in entry.items():
                if key == "trailer":
                    self.trailer = value.get("value", {})
                elif key.startswith("obj:"):
                    if "stream" in value:
                        self.streams[key[4:]] = value["stream"].get("dict", {})
                        self.objects[key[4:]] = self.streams[key[4:]]
                    else:
                        self.objects[key[4:]] = value.get("value")

    def resolved(self, value):
        """The object a reference ("N G R") names; any other value as it is."""
        return self.objects.get(value) if isinstance(value, str) and value.endswith(" R") else value

    def page_annots(self):
        """(page number from 1, reference or None, dictionary) of every annotation dictionary."""
        for number, page in enumerate(self.pages, 1):
            annots = self.resolved(self.objects.get(page["object"], {}).get("/Annots", []))
            if not isinstance(annots, list):
                continue
            for ref in annots:
                annot = self.resolved(ref)
                if isinstance(annot, dict):
                    yield number, ref if isinstance(ref, str) else None, annot


def text(value):
    """A qpdf JSON string value as text: "u:" strings as they are, "b:" bytes as Latin-1."""
    if isinstance(value, str) and value.startswith("u:"):
        return value[2:]
    if isinstance(value, str) and value.startswith("b:"):
        return bytes.fromhex(value[2:]).decode("latin-1")
    return None
