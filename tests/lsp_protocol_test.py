#!/usr/bin/env python3
"""`xrefscan lsp` driven by bytes through a pipe: the framing, the answers
to malformed input (the server goes on), the lifecycle, and diagnostics
that equal what `xrefscan verify` says, with no file written by the server.

    python3 tests/lsp_protocol_test.py SOURCE_DIR BINARY_DIR
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.getcwd()
BINARY = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(SOURCE, "build")
sys.path.insert(0, os.path.join(SOURCE, "tests", "lsp"))
from lsp_client import Client, frame, uri  # noqa: E402

XREFSCAN = os.path.join(BINARY, "bin", "xrefscan")


class Sample:
    """A copy of the sample set, with its WIN.INI and picture link file."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="lsp-")
        self.docs = os.path.join(self.dir, "docs")
        shutil.copytree(os.path.join(SOURCE, "examples"), self.docs)
        subprocess.run([sys.executable, os.path.join(SOURCE, "examples", "make-piclink.py"),
                        os.path.join(self.docs, "pictures", "tour.pic")], check=True)
        self.winini = os.path.join(self.dir, "win.ini")
        with open(self.winini, "w") as f:
            f.write("[Drives]\nZ=%s\nS=%s\n\n[ZUVA]\nApplDir=Z:\nSAMPLE=S:\n"
                    % (os.path.join(SOURCE, "product"), self.docs))
        self.env = dict(os.environ, WININI=self.winini)

    def path(self, name):
        return os.path.join(self.docs, name)

    def write(self, name, text):
        with open(self.path(name), "w", newline="") as f:
            f.write(text)

    def snapshot(self):
        """Every name under the directory with its size and times."""
        seen = {}
        for top, dirs, files in os.walk(self.dir):
            for name in dirs + files:
                full = os.path.join(top, name)
                st = os.lstat(full)
                seen[full] = (st.st_size, st.st_mtime_ns, st.st_mode)
        return seen

    def client(self, options=None):
        c = Client(XREFSCAN, self.docs, self.env)
        c.initialize(self.docs, options)
        return c

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Base(unittest.TestCase):
    def setUp(self):
        self.sample = Sample()
        self.clients = []

    def tearDown(self):
        for c in self.clients:
            c.kill()
            # The server says nothing on standard error; a sanitizer build
            # reports undefined behaviour there.
            said = c.proc.stderr.read().decode(errors="replace")
            c.proc.stderr.close()
            c.proc.stdout.close()
            self.assertNotIn("runtime error", said)
            self.assertNotIn("Sanitizer", said)
        self.sample.remove()

    def client(self, options=None):
        c = self.sample.client(options)
        self.clients.append(c)
        return c

    def raw_client(self):
        c = Client(XREFSCAN, self.sample.docs, self.sample.env)
        self.clients.append(c)
        return c


class Framing(Base):
    def test_messages_split_and_joined_arrive_whole(self):
        c = self.raw_client()
        first = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                            "params": {"capabilities": {}}}).encode()
        # One message a byte at a time, its header in lower case with an
        # extra header.
        data = b"content-length: %d\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" \
            % len(first) + first
        for i in range(len(data)):
            c.write(data[i:i + 1])
        self.assertIn("capabilities", c.receive()["result"])
        # Two requests in one write.
        two = b"".join(frame(json.dumps({"jsonrpc": "2.0", "id": n, "method": "textDocument/hover",
                                         "params": {"textDocument": {"uri": uri(self.sample.path("manual.ide"))},
                                                    "position": {"line": 0, "character": 0}}}).encode())
                       for n in (2, 3))
        c.write(two)
        self.assertEqual([c.receive()["id"], c.receive()["id"]], [2, 3])

    def test_malformed_input_gets_the_protocol_error_and_the_server_goes_on(self):
        doc = {"textDocument": {"uri": uri(self.sample.path("manual.ide"))},
               "position": {"line": 0, "character": 0}}
        cases = [
            # what is sent, the error code expected, whether the answer has the id
            (b"Content-Length: 5\r\n\r\n{bad}", -32700, False),
            (b"Content-Length: 3\r\n\r\n[1]", -32600, False),
            (b"Content-Type: text/plain\r\n\r\n{}", -32700, False),
            (b"Content-Length: twelve\r\n\r\n{}", -32700, False),
            (frame(b'{"jsonrpc":"2.0","id":7}'), -32600, True),
            (frame(b'{"jsonrpc":"2.0","id":7,"method":"no/such"}'), -32601, True),
            (frame(json.dumps({"jsonrpc": "2.0", "id": 7, "method": "textDocument/definition",
                               "params": {"textDocument": {}}}).encode()), -32602, True),
            (frame(json.dumps({"jsonrpc": "2.0", "id": 7, "method": "textDocument/hover",
                               "params": dict(doc, position={"line": -1, "character": 0})}).encode()),
             -32602, True),
            (frame(b'{"jsonrpc":"2.0","id":7,"method":"initialize","params":{}}'), -32600, True),
        ]
        c = self.client()
        for sent, code, with_id in cases:
            with self.subTest(sent=sent):
                c.write(sent)
                answer = c.wait_for(lambda m: "error" in m or m.get("id") == 7)
                self.assertEqual(answer["error"]["code"], code, answer)
                self.assertEqual(answer["id"], 7 if with_id else None)
                # The server still answers.
                self.assertIn("result", c.request("textDocument/hover", doc))
        self.assertEqual(c.finish(), 0)

    def test_a_client_that_can_watch_files_is_asked_to(self):
        c = self.raw_client()
        c.request("initialize", {"rootUri": uri(self.sample.docs), "capabilities": {
            "workspace": {"didChangeWatchedFiles": {"dynamicRegistration": True}}}})
        c.notify("initialized", {})
        asked = c.wait_for(lambda m: m.get("method") == "client/registerCapability")
        [registration] = asked["params"]["registrations"]
        self.assertEqual(registration["method"], "workspace/didChangeWatchedFiles")
        c.send({"jsonrpc": "2.0", "id": asked["id"], "result": None})
        # A picture the manual shows is deleted: its diagnostics say so.
        manual = self.sample.path("manual.ide")
        c.open(manual)
        before = c.diagnostics(manual)
        os.remove(self.sample.path("pictures/cover.bmp"))
        c.notify("workspace/didChangeWatchedFiles", {"changes": [
            {"uri": uri(self.sample.path("pictures/cover.bmp")), "type": 3}]})
        after = c.diagnostics(manual)
        # The frame's IMAGE, the GRAPHIC, and the picture link file's NEXT.
        self.assertEqual(len([d for d in after if "cover.bmp" in d["message"]]), 3)
        self.assertEqual(len(after), len(before) + 3)
        self.assertEqual(c.finish(), 0)

    def test_lifecycle(self):
        doc = {"textDocument": {"uri": uri(self.sample.path("manual.ide"))},
               "position": {"line": 0, "character": 0}}
        c = self.raw_client()
        # Before initialize a request is refused, and a notification ignored.
        self.assertEqual(c.request("textDocument/hover", doc)["error"]["code"], -32002)
        # An initialize with params of the wrong shape is refused, and the
        # client may try again.
        self.assertEqual(c.request("initialize", {"workspaceFolders": [{"name": 1}]})["error"]["code"],
                         -32602)
        c.initialize(self.sample.docs)
        self.assertIsNone(c.request("shutdown")["result"])
        self.assertEqual(c.request("textDocument/hover", doc)["error"]["code"], -32600)
        c.notify("exit")
        self.assertEqual(c.wait_exit(), 0)
        # exit without shutdown, and an input that ends, are status 1.
        c = self.client()
        c.notify("exit")
        self.assertEqual(c.wait_exit(), 1)
        c = self.client()
        self.assertEqual(c.wait_exit(), 1)


def verify_lines(sample, name):
    """`xrefscan verify`'s verdicts and warnings for one document, in a copy
    of the sample of its own (verify writes index files and a report)."""
    other = Sample()
    shutil.rmtree(other.docs)
    shutil.copytree(sample.docs, other.docs)
    try:
        run = subprocess.run([XREFSCAN, "verify", "--yes", "-o", os.path.join(other.dir, "r.lnk"),
                              other.path(name)], cwd=other.docs, env=other.env,
                             capture_output=True, text=True, timeout=60)
        lines = []
        for line in run.stdout.splitlines():
            place, _, rest = line.partition(": ")
            _, row, col = place.rsplit(":", 2)
            severity, _, message = rest.partition(": ")
            lines.append((int(row) - 1, int(col) - 1, severity, message))
        return lines
    finally:
        other.remove()


def diagnostic_lines(diagnostics):
    return [(d["range"]["start"]["line"], d["range"]["start"]["character"],
             "error" if d["severity"] == 1 else "warning", d["message"]) for d in diagnostics]


class Diagnostics(Base):
    def test_an_open_document_has_the_verdicts_of_verify_and_nothing_is_written(self):
        self.sample.write("warned.ide", '<FILE>\n<FRAME LABEL="A" NEXT="B">\n<?PLAY SOUND="none.wav">\n'
                          '<FRAME LABEL="B">\n<B>x</%s>\n</FRAME>\n</FILE>\n' % ("E" * 36))
        before = self.sample.snapshot()
        c = self.client()
        for name in ("manual.ide", "warned.ide"):
            with self.subTest(name=name):
                c.open(self.sample.path(name))
                got = diagnostic_lines(c.diagnostics(self.sample.path(name)))
                expected = verify_lines(self.sample, name)
                self.assertTrue(expected)
                if name == "warned.ide":
                    self.assertTrue([line for line in expected if line[2] == "warning"])
                self.assertEqual(sorted(got), sorted(expected))
        self.assertEqual(c.finish(), 0)
        # No index file, no report, nothing touched.
        self.assertEqual(self.sample.snapshot(), before)

    def test_unsaved_text_is_checked_and_changes_reach_the_documents_that_refer_to_it(self):
        c = self.client({"debounceMs": 20})
        manual, tutorial = self.sample.path("manual.ide"), self.sample.path("tutorial.ide")
        before = self.sample.snapshot()
        c.open(manual)
        base = c.diagnostics(manual)
        c.open(tutorial)
        c.diagnostics(tutorial)
        # A frame the manual refers to is renamed in the unsaved tutorial.
        with open(tutorial) as f:
            text = f.read()
        self.assertIn('LABEL="LESSON 1"', text)
        c.change(tutorial, text.replace('LABEL="LESSON 1"', 'LABEL="LESSON ONE"'), 2)
        c.diagnostics(tutorial)
        after = c.diagnostics(manual)
        new = [d["message"] for d in after if d not in base]
        self.assertTrue(any("'!tutorial.ide!LESSON 1'" in m for m in new), after)
        # The reference typed into the manual's buffer is checked at once.
        with open(manual) as f:
            text = f.read()
        c.change(manual, text.replace("</FILE>", '<FRAME LABEL="NEW" NEXT="NOWHERE">\n</FRAME>\n</FILE>'), 2)
        typed = c.diagnostics(manual)
        self.assertTrue(any(d["message"] == "NOT FOUND: FRAME 'NOWHERE' (FRAME NEXT, frame 'NEW')"
                            for d in typed), typed)
        self.assertEqual(c.finish(), 0)
        self.assertEqual(self.sample.snapshot(), before)

    def test_a_document_saved_for_the_first_time_is_seen_by_the_documents_that_name_it(self):
        c = self.client({"debounceMs": 0})
        a, b = self.sample.path("a.ide"), self.sample.path("b.ide")
        self.sample.write("a.ide", '<FILE>\n<FRAME LABEL="A" NEXT="!b.ide!X">\n</FRAME>\n</FILE>\n')
        c.open(a)
        self.assertEqual([d["message"] for d in c.diagnostics(a)],
                         ["NOT FOUND: FILE '!b.ide!X' (FRAME NEXT, frame 'A')"])
        # b.ide is written and saved: a.ide never loaded it, yet its verdict
        # goes away.
        text = '<FILE>\n<FRAME LABEL="X">\n</FRAME>\n</FILE>\n'
        self.sample.write("b.ide", text)
        c.open(b, text)
        c.notify("textDocument/didSave", {"textDocument": {"uri": uri(b)}})
        self.assertEqual(c.diagnostics(a), [])

    def test_a_duplicate_label_is_a_warning_at_each_repeat_on_every_check(self):
        dup = self.sample.path("dup.ide")
        self.sample.write("dup.ide", '<FILE>\n<FRAME LABEL="A">\n</FRAME>\n<FRAME LABEL="B">\n</FRAME>\n'
                          '<FRAME LABEL="a">\n</FRAME>\n</FILE>\n')
        c = self.client({"debounceMs": 0})
        c.open(dup)
        with open(dup) as f:
            text = f.read()
        # The first check builds the index and its boxes; the second finds
        # the index kept and shows no box: the warning stays all the same.
        for version in (1, 2):
            got = c.diagnostics(dup)
            self.assertEqual([(d["range"]["start"], d["severity"], d["code"]) for d in got],
                             [({"line": 5, "character": 14}, 2, "DUPLICATE")], got)
            c.notify("textDocument/didSave", {"textDocument": {"uri": uri(dup)}, "text": text})
        self.assertFalse([m for m in c.seen if m.get("method") == "window/logMessage"
                          and "Duplicate" in m["params"]["message"]])

    def test_no_content_ends_the_server(self):
        # Cut and spliced pieces of the sample's markup, as a document reads
        # while it is typed: unclosed tags and quotes, stray openers, NULs,
        # bytes that are no UTF-8, lines too long for the scanner.
        import random
        rng = random.Random(18)
        with open(self.sample.path("manual.ide"), encoding="latin-1") as f:
            base = f.read()
        pieces = ["<", ">", '"', "'", "<?", "</", "<!--", "\x00", "\xe9", "=", "!",
                  "<FRAME LABEL=", '<HOTSPOT>', "<?SET MARKUPST=\"\">", "x" * 300, "\n"]
        manual = self.sample.path("manual.ide")
        c = self.client({"debounceMs": 0})
        c.open(manual, base)
        c.diagnostics(manual)
        for version in range(2, 42):
            text = list(base)
            for _ in range(rng.randint(1, 6)):
                at = rng.randrange(len(text))
                if rng.random() < 0.5:
                    del text[at:at + rng.randint(1, 40)]
                else:
                    text[at:at] = rng.choice(pieces)
            c.change(manual, "".join(text), version)
            c.diagnostics(manual)
        self.assertIn("result", c.request("textDocument/documentSymbol",
                                          {"textDocument": {"uri": uri(manual)}}))
        # Nor does a buffer that is no file.
        c.notify("textDocument/didOpen", {"textDocument": {
            "uri": "untitled:Untitled-1", "languageId": "ide", "version": 1, "text": base}})
        c.wait_for(lambda m: m.get("method") == "window/logMessage"
                   and "untitled:Untitled-1 is not a file" in m["params"]["message"])
        self.assertEqual(c.finish(), 0)

    def test_positions_count_utf16_code_units(self):
        # e-acute is one unit, the emoji two; the tag after them starts at 5.
        self.sample.write("wide.ide", '<FILE>\n<FRAME LABEL="A">\n\u00e9\U0001F600x <?PLAY SOUND="gone.wav">\n</FRAME>\n</FILE>\n')
        c = self.client()
        c.open(self.sample.path("wide.ide"))
        [d] = c.diagnostics(self.sample.path("wide.ide"))
        self.assertEqual(d["range"]["start"], {"line": 2, "character": 5})
        self.assertEqual(d["range"]["end"], {"line": 2, "character": 5 + len('<?PLAY SOUND="gone.wav">')})

    def test_the_unrecoverable_end_is_a_diagnostic_and_the_server_goes_on(self):
        self.sample.write("bad.ide", '<FILE>\n<FRAME LABEL="A">\n  <B HREF>\n</FRAME>\n</FILE>\n')
        c = self.client()
        c.open(self.sample.path("bad.ide"))
        got = c.diagnostics(self.sample.path("bad.ide"))
        self.assertTrue(any(d["severity"] == 1 and "Unrecoverable Error!" in d["message"] and
                            d["range"]["start"] == {"line": 2, "character": 2} for d in got), got)
        # The next document is checked as usual.
        c.open(self.sample.path("manual.ide"))
        self.assertTrue(c.diagnostics(self.sample.path("manual.ide")))
        self.assertEqual(c.finish(), 0)


def at(path, needle, within=0):
    """The position of needle's first byte (plus within) in the file."""
    with open(path) as f:
        text = f.read()
    offset = text.index(needle) + within
    line = text.count("\n", 0, offset)
    return {"line": line, "character": offset - (text.rfind("\n", 0, offset) + 1)}


class Navigation(Base):
    def setUp(self):
        super().setUp()
        self.c = self.client()
        self.manual = self.sample.path("manual.ide")
        self.tutorial = self.sample.path("tutorial.ide")
        self.c.open(self.manual)
        self.c.diagnostics(self.manual)

    def ask(self, method, path, position, **extra):
        params = {"textDocument": {"uri": uri(path)}, "position": position}
        params.update(extra)
        return self.c.request(method, params)

    def test_hover_tells_whether_a_reference_resolves_and_what_it_leads_to(self):
        cases = [
            ('NEXT="!tutorial.ide!LESSON 1"', ["frame 'LESSON 1' (frame 1) in `tutorial.ide`",
                                               "Lesson 1: opening a document"]),
            ('TEXT="!tutorial.ide!LESSON 9"', ["**not found**: frame `LESSON 9` in `tutorial.ide`"]),
            ('BOARDNO="pictures/cover.bmp"', ["cover.bmp`: .bmp file, %d bytes"
                                              % os.path.getsize(self.sample.path("pictures/cover.bmp"))]),
            ('PICTURE="pictures/tour.pic"', ["picture link file"]),
            ('SOUND="sounds/welcome.wav"', ["**not found**: file `sounds/welcome.wav`"]),
            ("<HOTSPOT>Installing", ["frame 'INSTALLING' (frame 2) in `manual.ide`", "Installing"]),
        ]
        for needle, parts in cases:
            with self.subTest(needle=needle):
                within = len(needle) - 2 if not needle.startswith("<HOTSPOT>") else 10
                answer = self.ask("textDocument/hover", self.manual, at(self.manual, needle, within))
                value = answer["result"]["contents"]["value"]
                for part in parts:
                    self.assertIn(part, value)
        # Outside any reference: nothing.
        self.assertIsNone(self.ask("textDocument/hover", self.manual, {"line": 9, "character": 2})["result"])

    def test_definition_of_a_number_a_hotspot_and_a_file(self):
        cases = [
            ("<HOTSPOT>#3", 10, self.manual, at(self.manual, '<FRAME LABEL="GUIDED TOUR"')),
            ("<HOTSPOT>Installing", 10, self.manual, at(self.manual, '<FRAME LABEL="INSTALLING"')),
            ('IMAGE="pictures/cover.bmp"', 9, self.sample.path("pictures/cover.bmp"), {"line": 0, "character": 0}),
        ]
        for needle, within, path, start in cases:
            with self.subTest(needle=needle):
                answer = self.ask("textDocument/definition", self.manual, at(self.manual, needle, within))
                self.assertEqual(answer["result"]["uri"], uri(path))
                self.assertEqual(answer["result"]["range"]["start"], start)

    def test_symbols_are_the_frames(self):
        answer = self.c.request("textDocument/documentSymbol", {"textDocument": {"uri": uri(self.manual)}})
        self.assertEqual([(s["name"], s["detail"]) for s in answer["result"]],
                         [("CONTENTS", "frame 1"), ("INSTALLING", "frame 2"), ("GUIDED TOUR", "frame 3")])
        self.assertEqual(answer["result"][1]["selectionRange"]["start"],
                         at(self.manual, '"INSTALLING" PREVIOUS', 1))

    def test_references_come_from_the_open_documents_and_the_set(self):
        # The tutorial is not open: the domain list of the workspace names it.
        answer = self.ask("textDocument/references", self.manual, at(self.manual, 'LABEL="CONTENTS"', 8),
                          context={"includeDeclaration": True})
        got = sorted((os.path.basename(l["uri"]), l["range"]["start"]["line"]) for l in answer["result"])
        # The header's INDEX, the label, INSTALLING's PREVIOUS, the hotspot
        # "contents", and the tutorial's header and first frame.
        self.assertEqual(got, [("manual.ide", 3), ("manual.ide", 6), ("manual.ide", 16),
                               ("manual.ide", 32), ("tutorial.ide", 1), ("tutorial.ide", 3)])

    def test_completion_of_file_names_ignores_case(self):
        with open(self.manual) as f:
            text = f.read()
        text = text.replace("</FILE>", '<GRAPHIC BOARDNO="PICTURES/CO\n</FILE>')
        self.c.change(self.manual, text, 2)
        line = text[:text.index("PICTURES/CO")].count("\n")
        answer = self.ask("textDocument/completion", self.manual,
                          {"line": line, "character": len('<GRAPHIC BOARDNO="PICTURES/CO')})
        items = answer["result"]["items"]
        self.assertEqual([i["label"] for i in items], ["cover.bmp"])
        self.assertEqual(items[0]["textEdit"]["range"]["start"]["character"], len('<GRAPHIC BOARDNO="PICTURES/'))

    def test_completion_inside_a_value_replaces_the_whole_of_it(self):
        # NEXT="INS|TALLING": the label replaces both sides of the cursor.
        position = at(self.manual, 'NEXT="INSTALLING"', len('NEXT="INS'))
        items = self.ask("textDocument/completion", self.manual, position)["result"]["items"]
        self.assertEqual([i["label"] for i in items], ["INSTALLING"])
        edit = items[0]["textEdit"]["range"]
        self.assertEqual(edit["start"], at(self.manual, 'NEXT="INSTALLING"', len('NEXT="')))
        self.assertEqual(edit["end"], at(self.manual, 'NEXT="INSTALLING"', len('NEXT="INSTALLING')))
        # "!tut|orial.ide!LESSON 1": the document's name up to its mark.
        position = at(self.manual, '"!tutorial.ide!LESSON 1">', len('"!tut'))
        items = self.ask("textDocument/completion", self.manual, position)["result"]["items"]
        self.assertEqual([i["label"] for i in items], ["tutorial.ide"])
        self.assertEqual(items[0]["textEdit"]["range"]["end"],
                         at(self.manual, '"!tutorial.ide!LESSON 1">', len('"!tutorial.ide')))

    def test_rename_is_refused_for_what_it_cannot_edit_unless_asked_to_go_on(self):
        self.c.open(self.tutorial)
        position = at(self.tutorial, 'LABEL="LESSON 2"', 8)
        answer = self.ask("textDocument/rename", self.tutorial, position, newName="LESSON TWO")
        uneditable = answer["error"]["data"]["uneditable"]
        self.assertEqual(sorted((os.path.basename(u["uri"]), u["range"]["start"]["line"]) for u in uneditable),
                         [("manual.ide", 29), ("tutorial.ide", 6)])
        self.assertTrue(any("picture link file" in u["what"] for u in uneditable))
        self.assertTrue(any("hotspot" in u["what"] for u in uneditable))
        answer = self.ask("textDocument/rename", self.tutorial, position, newName="LESSON TWO", goOn=True)
        changes = answer["result"]["changes"]
        self.assertEqual(len(answer["result"]["uneditable"]), 2)
        self.assertEqual(list(changes), [uri(self.tutorial)])
        lines = sorted(e["range"]["start"]["line"] for e in changes[uri(self.tutorial)])
        self.assertEqual(lines, [3, 7, 10])  # NEXT, the BUTTON's LINK, the LABEL
        self.assertTrue(all(e["newText"] == "LESSON TWO" for e in changes[uri(self.tutorial)]))
        # A label the document has already is refused outright.
        answer = self.ask("textDocument/rename", self.tutorial, position, newName="lesson 1", goOn=True)
        self.assertEqual(answer["error"]["code"], -32803)

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
