#!/usr/bin/env python3
"""Holds the documents to prerequisites.txt, the one list of packages:
every package that an install command in README.md or doc/ names, and
every package named in backquotes after "Debian package", must be on it.

    python3 .ci/prerequisites.py
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
listed = set()
for line in (root / 'prerequisites.txt').read_text().splitlines():
    if line.strip() and not line.lstrip().startswith('#'):
        listed.add(line.split()[0])

unknown = []
for doc in [root / 'README.md', root / 'DEVELOPERS.md', *sorted((root / 'doc').glob('*.md'))]:
    text = doc.read_text()
    for command in re.findall(r'apt(?:-get)? install ([^\n`]*)', text):
        for word in command.split():
            if word.startswith('#'):
                break
            if not word.startswith(('-', './')) and word not in listed:
                unknown.append(f'{doc.name}: {word}')
    for names in re.findall(r'Debian packages? ((?:`[^`]+`(?:,? (?:and )?)?)+)', text):
        for word in re.findall(r'`([^`]+)`', names):
            if word not in listed:
                unknown.append(f'{doc.name}: {word}')
if unknown:
    sys.exit('not in prerequisites.txt: ' + ', '.join(sorted(set(unknown))))
print(f'every package the documents name is in prerequisites.txt ({len(listed)} listed)')
