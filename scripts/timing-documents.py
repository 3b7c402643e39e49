#!/usr/bin/env python3
"""Writes the documents the timing scripts open, as JSON for `folion-tool import`.

  timing-documents.py notebook OUT [--tag] [--line TEXT] [--mark WORD AT EVERY]...
      1,000 groups of 100 pages, 1 KB of Czech text each (about 100 MB);
      each page 16 lines of TEXT (the page's number in its {:07d}), CR LF after each,
      cut at 1,024 characters;
      --tag gives the groups their colours (group g: g % 6); a mark puts WORD
      over the text at character AT of every EVERY-th page.
  timing-documents.py page OUT MIB [--text TEXT_OUT]
      one group with one page of MIB mebibytes of text (counted in the code
      page), the page current; --text also writes the page's text to
      TEXT_OUT as UTF-8 with LF line breaks (what the text box shows).
"""
import argparse
import json

LINE = "Příliš žluťoučký kůň úpěl ďábelské ódy; zápis číslo {:07d}."


def notebook(out, line, tag, marks):
    out.write('{"currentGroup": 0, "currentItem": 0, "groups": [')
    for g in range(1000):
        pages = []
        for p in range(100):
            n = g * 100 + p
            text = "".join(line.format(n) + "\r\n" for _ in range(16))[:1024]
            for word, at, every in marks:
                if n % every == 0:
                    text = text[:at] + word + text[at + len(word):]
            pages.append({"name": f"Stránka {p + 1}", "text": text})
        group = {"name": f"Skupina {g + 1}", "expanded": g < 3}
        if tag:
            group["tag"] = g % 6
        group.update({"text": "", "pages": pages})
        out.write(("," if g else "") + json.dumps(group, ensure_ascii=False))
    out.write("]}\n")


def page(out, mebibytes, text_out=None):
    size = mebibytes << 20
    out.write('{"currentGroup": 0, "currentItem": 0, "groups": [{"name": "Skupina", '
              '"expanded": true, "text": "", "pages": [{"name": "Dlouhá", "text": "')
    written, n = 0, 0
    while written < size:
        text = LINE.format(n) + "\r\n"
        out.write(json.dumps(text, ensure_ascii=False)[1:-1])
        written += len(text.encode("cp1250"))
        n += 1
    out.write('"}]}]}\n')
    if text_out:
        with open(text_out, "w", encoding="utf-8") as shown:
            for i in range(n):
                shown.write(LINE.format(i) + "\n")


def main():
    parser = argparse.ArgumentParser()
    kinds = parser.add_subparsers(dest="kind", required=True)
    book = kinds.add_parser("notebook")
    book.add_argument("out")
    book.add_argument("--tag", action="store_true")
    book.add_argument("--line", default=LINE)
    book.add_argument("--mark", nargs=3, action="append", default=[],
                      metavar=("WORD", "AT", "EVERY"))
    one = kinds.add_parser("page")
    one.add_argument("out")
    one.add_argument("mebibytes", type=int)
    one.add_argument("--text")
    args = parser.parse_args()
    with open(args.out, "w", encoding="utf-8") as out:
        if args.kind == "notebook":
            marks = [(word, int(at), int(every)) for word, at, every in args.mark]
            notebook(out, args.line, args.tag, marks)
        else:
            page(out, args.mebibytes, args.text)


if __name__ == "__main__":
    main()
