#!/usr/bin/env python3
"""Lists the theme's style sheets (the ":/css/" files of the tree's resource trees) that no window
loads. A sheet is loaded when a source names it: a text inside a setCss(...) call, a
QByteArrayLiteral, a ":/css/<name>.css" path, or a key of the style-sheet enumeration
TVCThemeManager::CssIndex (its keys are the library's names for its callers, plug-ins among them).
A file that a tree holds under two names is loaded when either name is. Exit code 1 when a sheet
is left over.
Run from anywhere:  python3 scripts/theme-sheets.py [top folder, the tree's own by default]
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

TOP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else \
    os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
SKIPPED = ('build', '.git', 'tests', 'fuzz', 'benchmarks')
SET_CSS = re.compile(r'setCss\s*\((.*?)\);', re.S)
LITERAL = re.compile(r'"(\w+)"')
BYTE_LITERAL = re.compile(r'QByteArrayLiteral\(\s*"(\w+)"\s*\)')
CSS_PATH = re.compile(r':/css/(\w+)\.css')
ENUM = re.compile(r'enum\s+CssIndex\s*\{(.*?)\}', re.S)
ENUM_KEY = re.compile(r'^\s*(\w+)\s*=', re.M)


def walk(suffixes):
    for folder, dirs, files in os.walk(TOP):
        dirs[:] = [d for d in dirs if d not in SKIPPED]
        for name in files:
            if name.endswith(suffixes):
                yield os.path.join(folder, name)


# Each sheet file of the trees: its names under ":/css/" and the tree that holds it.
def sheets():
    found = {}
    for path in walk(('.qrc',)):
        root = ET.parse(path).getroot()
        for res in root.iter('qresource'):
            prefix = res.get('prefix', '/').strip('/')
            for entry in res.iter('file'):
                alias = (prefix + '/' + (entry.get('alias') or entry.text.strip())).strip('/')
                if alias.startswith('css/') and alias.endswith('.css'):
                    file = os.path.normpath(os.path.join(os.path.dirname(path), entry.text.strip()))
                    names, _ = found.setdefault(file, (set(), os.path.relpath(path, TOP)))
                    names.add(alias[len('css/'):-len('.css')])
    return found


def named():
    names = set()
    for path in walk(('.cpp', '.h')):
        with open(path, encoding='utf-8', errors='replace') as source:
            text = source.read()
        for call in SET_CSS.findall(text):
            names.update(LITERAL.findall(call))
        names.update(BYTE_LITERAL.findall(text))
        names.update(CSS_PATH.findall(text))
        for body in ENUM.findall(text):
            names.update(ENUM_KEY.findall(body))
    return names


def main():
    used = named()
    left = sorted((min(names), tree) for names, tree in sheets().values() if not names & used)
    for name, tree in left:
        print(f'{name}.css\t{tree}')
    print(f'{len(left)} sheets no window loads', file=sys.stderr)
    return 1 if left else 0


if __name__ == '__main__':
    sys.exit(main())
