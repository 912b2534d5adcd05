#!/usr/bin/env python3
"""Lists the ":/css/" and ":/images/" names that main/ sources and forms use and no resource tree
of the tree holds. A name with placeholders (%1, %2 ...) is a pattern: it is found when at least
one file of a tree matches it; a name without a suffix is the stem of names completed in code
(":/images/ic-chat" + "-normal.svg"). Exit code 1 when anything is missing.
Run from anywhere:  python3 scripts/theme-scan.py [top folder, the tree's own by default]
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

TOP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else \
    os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
NAME = re.compile(r':/(?:css|images)/[A-Za-z0-9_.%/+-]+')
SOURCES = ('.cpp', '.h', '.ui')


def resource_paths():
    paths = set()
    for folder, dirs, files in os.walk(TOP):
        dirs[:] = [d for d in dirs if d not in ('build', '.git')]
        for name in files:
            if not name.endswith('.qrc'):
                continue
            root = ET.parse(os.path.join(folder, name)).getroot()
            for res in root.iter('qresource'):
                prefix = res.get('prefix', '/').rstrip('/')
                for entry in res.iter('file'):
                    alias = entry.get('alias') or entry.text.strip()
                    paths.add(':' + prefix + '/' + alias.lstrip('/'))
    return paths


def used_names():
    names = {}
    for folder, dirs, files in os.walk(os.path.join(TOP, 'main')):
        dirs[:] = [d for d in dirs if d != 'tests']
        for name in files:
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8', errors='replace') as text:
                for found in NAME.findall(text.read()):
                    if found.endswith('/'):
                        continue  # a folder prefix joined in code
                    names.setdefault(found, os.path.relpath(path, TOP))
    return names


def pattern(name):
    return re.compile('^' + re.sub(r'%[0-9]', '.+', '%'.join(re.escape(p) for p in name.split('%'))) + '$')


def main():
    tree = resource_paths()
    missing = []
    for name, where in sorted(used_names().items()):
        if '.' not in os.path.basename(name):
            if not any(p.startswith(name) for p in tree):
                missing.append((name, where))
        elif '%' in name:
            if not any(pattern(name).match(p) for p in tree):
                missing.append((name, where))
        elif name not in tree:
            missing.append((name, where))
    for name, where in missing:
        print(f'{name}\t{where}')
    print(f'{len(missing)} missing', file=sys.stderr)
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
