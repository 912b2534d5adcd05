#!/usr/bin/env python3
"""Checks the style sheets that main/'s resource trees carry (the dark theme's and the folders' own)
against the program itself. Every type selector names a widget class: one the sources declare
(main/, common/, plugins/) or one of Qt's, reaching QWidget through its bases. Every "#name"
selector names an object the sources give that name: setObjectName with a literal, any literal of
a file that names widgets from variables (through helpers or tables of names), a form's widget
name. And no two sheets are one text with the sheet's own name changed, the mark of a copied
template. Prints one line a fault and exits 1 when there is any.
Run from anywhere:  python3 scripts/theme-selectors.py [top folder, the tree's own by default]
"""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

TOP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else \
    os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
SOURCE_TREES = ('main', 'common', 'plugins')
QT_HEADERS = '/usr/include/x86_64-linux-gnu/qt5'
# Qt's sheets name the tool tip by its class, which is no widget: its label is Qt's own.
QT_INNER_CLASSES = {'QToolTip'}
# Names the code composes at run time: the draw pen's popup buttons, "%1_%2" of a kind and an index.
COMPOSED = re.compile(r'(shape|line_width|color)_\d+$')

CLASS_DECL = re.compile(r'^\s*(?:class|struct)\s+(?:[A-Z_0-9]+_(?:API|EXPORT)\s+)?(\w+)\s*(?:final\s*)?:\s*([^{;]*)',
                        re.M)
BASE = re.compile(r'[A-Za-z_][\w:]*')
NOT_BASE = {'public', 'protected', 'private', 'virtual'}
LITERAL = r'(?:QStringLiteral|QLatin1String|QString|QString::fromLatin1|QString::fromUtf8|QByteArrayLiteral)?' \
          r'\(?\s*"([^"\\]+)"'
SET_NAME = re.compile(r'setObjectName\(\s*' + LITERAL)
SET_NAME_ANY = re.compile(r'setObjectName\(')


def read(path):
    with open(path, encoding='utf-8', errors='replace') as text:
        return text.read()


def source_files(suffixes):
    for tree in SOURCE_TREES:
        for folder, dirs, files in os.walk(os.path.join(TOP, tree)):
            dirs[:] = [d for d in dirs if d not in ('tests', 'benchmarks', 'fuzz', 'build')]
            for name in files:
                if name.endswith(suffixes):
                    yield os.path.join(folder, name)


def parents(clause):
    # Template arguments count as bases: TVCWidgetDpiAdapterHelper<QDockWidget> is a dock.
    return {b.split('::')[-1] for b in BASE.findall(clause) if b not in NOT_BASE}


def class_bases():
    bases = {}
    for path in glob.glob(os.path.join(QT_HEADERS, 'Qt*', '*.h')):
        for name, base in CLASS_DECL.findall(read(path)):
            bases.setdefault(name, set()).update(parents(base))
    for path in source_files(('.h', '.cpp')):
        for name, base in CLASS_DECL.findall(read(path)):
            bases.setdefault(name, set()).update(parents(base))
    return bases


def widget_classes(bases):
    widgets = {'QWidget'}
    grown = True
    while grown:
        grown = False
        for name, parents in bases.items():
            if name not in widgets and parents & widgets:
                widgets.add(name)
                grown = True
    return widgets | QT_INNER_CLASSES


def object_names():
    names = set()
    for path in source_files(('.h', '.cpp')):
        text = read(path)
        names.update(SET_NAME.findall(text))
        # A file that names widgets from variables (helpers, tables of names): its literals count.
        if any(not SET_NAME.match(text, m.start()) for m in SET_NAME_ANY.finditer(text)):
            names.update(re.findall(r'"([A-Za-z_][\w-]*)"', text))
    for path in source_files(('.ui',)):
        for widget in ET.parse(path).getroot().iter():
            if widget.tag in ('widget', 'layout', 'action') and widget.get('name'):
                names.add(widget.get('name'))
    return names


def sheets():
    found = set()
    for path in source_files(('.qrc',)):
        if not os.path.relpath(path, TOP).startswith('main' + os.sep):
            continue
        folder = os.path.dirname(path)
        for entry in ET.parse(path).getroot().iter('file'):
            if entry.text and entry.text.strip().endswith(('.css', '.qss')):
                found.add(os.path.normpath(os.path.join(folder, entry.text.strip())))
    return sorted(p for p in found if os.path.isfile(p))


def selectors(text):
    """(selector, line) for each selector of the sheet, comments and declarations gone."""
    text = re.sub(r'/\*.*?\*/', lambda m: '\n' * m.group(0).count('\n'), text, flags=re.S)
    found = []
    line = 1
    for head, body in re.findall(r'([^{}]*)\{([^{}]*)\}', text, flags=re.S):
        for part in head.split(','):
            if part.strip():
                found.append((part.strip(), line + part[:len(part) - len(part.lstrip())].count('\n')))
            line += part.count('\n')
        line += body.count('\n')
    return found


def names_of(selector):
    """The classes and object names one selector asks for."""
    bare = re.sub(r'\[[^\]]*\]', ' ', selector)
    bare = re.sub(r'::?!?[\w-]+(\([^)]*\))?', ' ', bare)
    classes = re.findall(r'(?<![#\w-])\.?([A-Za-z_][\w-]*)', bare)
    objects = re.findall(r'#([\w-]+)', bare)
    return [c.replace('--', '::').split('::')[-1] for c in classes], objects


def stem_text(path):
    stem = os.path.splitext(os.path.basename(path))[0]
    return re.sub(r'\s+', ' ', re.sub(r'\b' + re.escape(stem) + r'\b', '@', read(path))).strip()


def main():
    widgets = widget_classes(class_bases())
    objects = object_names()
    faults = []
    seen = {}
    read_sheets = sheets()
    for path in read_sheets:
        where = os.path.relpath(path, TOP)
        for selector, line in selectors(read(path)):
            classes, names = names_of(selector)
            for name in classes:
                if name not in widgets:
                    faults.append(f'{where}:{line}: "{selector}": no widget class {name}')
            for name in names:
                if name not in objects and not COMPOSED.match(name):
                    faults.append(f'{where}:{line}: "{selector}": no object named {name}')
        text = stem_text(path)
        if text in seen:
            faults.append(f'{where}: the text of {seen[text]} with the name changed')
        else:
            seen[text] = where
    for fault in faults:
        print(fault)
    print(f'{len(read_sheets)} sheets, {len(faults)} faults', file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
