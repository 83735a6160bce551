#!/usr/bin/env python3
"""The handler index of docs/ARCHITECTURE.md, made from the sources.

Every window's handlers keep the design's names: a control's name plus the
event (`but_radioClick`, `get_dbDoneFile`, `test_connectedTrue`), or `Form`
plus the event for the window itself (`FormShow`). This script finds each
handler's definition in src/, and writes one table row per handler: window,
control, event, handler, where it is defined.

  handler-index.py            print the table
  handler-index.py --write    replace the table in docs/ARCHITECTURE.md
  handler-index.py --check    exit 1 (with a diff) when the document's table
                              differs from the sources
"""

import difflib
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DOC = ROOT / "docs" / "ARCHITECTURE.md"
BEGIN = "<!-- handler index: made by scripts/handler-index.py --write -->"
END = "<!-- end of handler index -->"

# The classes that hold handlers, and the window each belongs to.
WINDOWS = {
    "Tform_main": "`form_main`",
    "TAdvertStrip": "`form_main` (advert strip, search box)",
    "TPlayerPanel": "`form_main` (player panel)",
    "TNetInfoPanel": "`form_main` (ZEZ.ivaz panel)",
    "DailyListening": "`form_main` (daily listening: the tray menu's added items)",
    "Tform_db": "`form_db_radio`, `form_db_tv`, `form_db_webcam`",
    "Tform_db_radio": "`form_db_radio`",
    "Tform_db_tv": "`form_db_tv`",
    "Tform_db_webcam": "`form_db_webcam`",
    "Tform_about": "`form_about`",
    "Tform_version": "`form_version`",
    "Tform_qdeck": "`form_qdeck`",
    "Tform_alarm": "`form_alarm`",
    "WebPanel": "every window's web panels",
}

# Events, longest first so that `DblClick` wins over `Click`.
EVENTS = sorted(
    [
        "Click", "DblClick", "SelectItem", "Change", "DoneFile", "Error", "Progress",
        "True", "False", "Create", "Show", "Close", "CanClose", "OpenStateChange",
        "MediaChange", "MediaError", "Buffering", "TitleChange", "Disconnect",
        "PlayerReconnect", "CommandStateChange", "DocumentComplete", "NavigateError",
        "FileDownload",
    ],
    key=len,
    reverse=True,
)

# Handlers that serve several controls: the rows they stand for, each a
# control, an event and the design's handler name (None: the method's own).
SHARED = {
    ("Tform_qdeck", "menuItemClick"): [("`pop_but_*` (the items of `popmenu_but_qdeck`)", "Click", None)],
    ("WebPanel", "CommandStateChange"): [("each panel's browser (`ad_exe_*`, `web_*`)", "CommandStateChange", None)],
    ("WebPanel", "DocumentComplete"): [("each panel's browser (`ad_exe_*`, `web_*`)", "DocumentComplete", None)],
    ("WebPanel", "NavigateError"): [("each panel's browser (`ad_exe_*`, `web_*`)", "NavigateError", None)],
    ("WebPanel", "FileDownload"): [("each panel's browser (`ad_exe_*`, `web_*`)", "FileDownload", None)],
    # The tray items do what the panel's buttons do, through the same handler.
    ("TPlayerPanel", "but_wmp_stopClick"): [
        ("`but_wmp_stop`", "Click", None),
        ("`pop_but_wmp_stop`", "Click", "pop_but_wmp_stopClick"),
    ],
    ("TPlayerPanel", "but_wmp_fullscreenClick"): [
        ("`but_wmp_fullscreen`", "Click", None),
        ("`pop_but_wmp_fullscreen`", "Click", "pop_but_wmp_fullscreenClick"),
    ],
}

# A design control name: lower case with an underscore (`but_radio`,
# `test_connected`), or one of the design's few others.
CONTROL = re.compile(r"^(?:[a-z][a-z0-9]*_[A-Za-z0-9_]*|db2|FlatCheckBox1|WMP|SaveDialog|Form)$")

DEFINITION = re.compile(r"^[A-Za-z_][\w:<>*& ]*?\b(\w+)::(\w+)\(", re.M)
CLASS = re.compile(r"^class (\w+)\b[^;]*$", re.M)
INLINE = re.compile(r"^\s+(?:void|bool) (\w+)\([^)]*\)(?: const)? \{", re.M)


def split_handler(name):
    for event in EVENTS:
        if name.endswith(event) and len(name) > len(event):
            control = name[: -len(event)]
            if CONTROL.match(control):
                return control, event
    return None


def handlers():
    rows = set()
    for path in sorted((ROOT / "src").rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        text = path.read_text(encoding="utf-8")
        rel = path.relative_to(ROOT / "src").as_posix()
        found = [(m.group(1), m.group(2)) for m in DEFINITION.finditer(text)]
        if path.suffix == ".h":
            # Handlers defined inside the class body.
            classes = [(m.start(), m.group(1)) for m in CLASS.finditer(text)]
            for m in INLINE.finditer(text):
                owner = [c for start, c in classes if start < m.start()]
                if owner:
                    found.append((owner[-1], m.group(1)))
        for cls, method in found:
            if cls not in WINDOWS:
                continue
            if (cls, method) in SHARED:
                served = SHARED[(cls, method)]
            else:
                split = split_handler(method)
                if not split:
                    continue
                control, event = split
                control = "(the window)" if control == "Form" else "`%s`" % control
                served = [(control, event, None)]
            for control, event, name in served:
                rows.add(
                    (WINDOWS[cls], control, event, "`%s`" % (name or method), "`%s::%s`" % (cls, method), "`%s`" % rel)
                )
    return sorted(rows, key=lambda r: (list(WINDOWS.values()).index(r[0]), r[1], r[2]))


def table():
    lines = [
        "| window | control | event | handler | method | file (under `src/`) |",
        "|---|---|---|---|---|---|",
    ]
    lines += ["| %s |" % " | ".join(row) for row in handlers()]
    return "\n".join(lines) + "\n"


def document_table(text):
    if BEGIN not in text or END not in text:
        sys.exit("handler-index: docs/ARCHITECTURE.md has no handler index markers")
    return text.split(BEGIN, 1)[1].split(END, 1)[0].strip("\n") + "\n"


def main(argv):
    made = table()
    if len(argv) > 1 and argv[1] == "--write":
        text = DOC.read_text(encoding="utf-8")
        head, rest = text.split(BEGIN, 1)
        tail = rest.split(END, 1)[1]
        DOC.write_text(head + BEGIN + "\n" + made + END + tail, encoding="utf-8")
        return 0
    if len(argv) > 1 and argv[1] == "--check":
        have = document_table(DOC.read_text(encoding="utf-8"))
        if have == made:
            return 0
        sys.stdout.writelines(
            difflib.unified_diff(have.splitlines(True), made.splitlines(True), "docs/ARCHITECTURE.md", "sources")
        )
        print("handler-index: the handler index is out of date; run scripts/handler-index.py --write")
        return 1
    sys.stdout.write(made)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
