#!/usr/bin/python3
"""Prints what a reader sees of an exported file, as JSON lines of
[level, text]: level 1 a group's name, 2 a page's name, 0 a record's text.

  visible_text.py html FILE      parsed by html5lib, strictly: a parse error
                                 (invalid HTML5) fails with status 1
  visible_text.py markdown FILE  rendered by cmark, then read as the HTML (the
                                 export breaks lines with "<br>", which cmark
                                 keeps only with --unsafe)
"""
import json
import subprocess
import sys

import html5lib

NS = '{http://www.w3.org/1999/xhtml}'


def text_of(element):
    """The element's text as shown: <br> is a line break (and the source's
    newline after it only lays out the markup)."""
    parts = [element.text or '']
    for child in element:
        tail = child.tail or ''
        if child.tag == NS + 'br':
            parts.append('\n')
            if tail.startswith('\n'):
                tail = tail[1:]
        else:
            parts.append(text_of(child))
        parts.append(tail)
    return ''.join(parts)


def records(root, heading_levels):
    body = root.find(NS + 'body')
    out = []
    for element in body.iter():
        if not isinstance(element.tag, str):
            continue  # a comment
        tag = element.tag[len(NS):] if element.tag.startswith(NS) else element.tag
        if tag in heading_levels:
            out.append([heading_levels[tag], text_of(element)])
        elif (tag == 'div' and element.get('class') == 'text') or tag == 'p':
            out.append([0, text_of(element)])
    return out


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind == 'html':
        with open(path, 'rb') as f:
            parser = html5lib.HTMLParser(strict=True)
            root = parser.parse(f)
        # The contents list repeats the names; the records follow it.
        main_element = root.find('.//' + NS + 'main')
        wrapper = html5lib.parse('<body></body>')
        wrapper.find(NS + 'body').append(main_element)
        result = records(wrapper, {'h2': 1, 'h3': 2})
        result.insert(0, [-1, root.get('lang')])
    else:
        rendered = subprocess.run(['cmark', '--unsafe', path], check=True, capture_output=True).stdout
        result = records(html5lib.parse(rendered.decode('utf-8')), {'h1': 1, 'h2': 2})
    for entry in result:
        print(json.dumps(entry, ensure_ascii=False))


if __name__ == '__main__':
    main()
