#!/usr/bin/env python3
"""Checks that the documents name only what exists.

Reads README.md, docs/*.md and every README.md under libs/, apps/, tools/,
bench/ and fuzz/, takes what they write between backticks and in link
targets, and holds that
  - every file path exists: paths are looked up beside the document, from the
    top of the tree, and under data/ (the game folder's sources);
  - every Class::member names a member of that class: the text
    "Class::member" stands in a source file, or a file that declares the
    class (class/struct Class) names the member.
Prints what it could not find, one line each with the document and its line,
and exits 1 when there is any.

    scripts/doc_references.py [root]
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.c', '.i', '.java', '.py', '.sh', '.cmake', '.pas', '.txt', '.xml')
CHECKED_SUFFIXES = ('.h', '.hpp', '.cpp', '.c', '.i', '.java', '.py', '.sh', '.cmake', '.md', '.pas')
ROOTS = ('libs/', 'apps/', 'bench/', 'fuzz/', 'tools/', 'docs/', 'scripts/', 'data/', 'cmake/', '.ci/')
SKIPPED_DIRS = {'.git', 'build', 'out', 'node_modules'}

TICKS = re.compile(r'`([^`\n]+)`')
LINK = re.compile(r'\]\(([^)\s]+)\)')
MEMBER = re.compile(r'\b([A-Z][A-Za-z0-9_]*)::(~?[A-Za-z_][A-Za-z0-9_]*)\b')
PATHLIKE = re.compile(r'^[A-Za-z0-9_.\-/]+$')


def documents(root):
    found = [os.path.join(root, 'README.md')]
    docs = os.path.join(root, 'docs')
    if os.path.isdir(docs):
        found += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith('.md'))
    for top in ('libs', 'apps', 'tools', 'bench', 'fuzz'):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS)
            if 'README.md' in files:
                found.append(os.path.join(folder, 'README.md'))
    return [d for d in found if os.path.isfile(d)]


def tree(root):
    """Every file of the tree (relative paths) and the text of the sources."""
    paths, texts = set(), {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS and not d.startswith('build-')]
        for name in files:
            full = os.path.join(folder, name)
            relative = os.path.relpath(full, root)
            paths.add(relative)
            if name.endswith(SOURCE_SUFFIXES):
                try:
                    with open(full, encoding='utf-8', errors='replace') as f:
                        texts[relative] = f.read()
                except OSError:
                    pass
    folders = set()
    for p in paths:
        parts = p.split('/')
        for i in range(1, len(parts)):
            folders.add('/'.join(parts[:i]))
    return paths, folders, texts


def library_folders(root):
    """The folders a document's short paths start from: each library's and
    area's own (libs/base, apps/space/game, tools/modelgen ...)."""
    folders = ['apps/space', 'apps/uninstall']
    for top in ('libs', 'apps/space', 'tools'):
        full = os.path.join(root, top)
        if os.path.isdir(full):
            folders += [top + '/' + n for n in sorted(os.listdir(full)) if os.path.isdir(os.path.join(full, n))]
    return folders


def path_candidates(token, document, root, libraries):
    here = os.path.relpath(os.path.dirname(document), root)
    token = token.rstrip('/')
    yield os.path.normpath(os.path.join(here, token))
    yield os.path.normpath(os.path.join(here, 'tests', token))
    yield os.path.normpath(token)
    yield os.path.normpath(os.path.join('data', token))
    for library in libraries:
        yield library + '/' + os.path.normpath(token)
        yield library + '/tests/' + os.path.normpath(token)


# Written by the build into the game folder, not kept in the tree.
GENERATED = {'java/api/index.md', 'api/index.md'}


def looks_like_path(token):
    if not PATHLIKE.match(token) or token.startswith(('http', '-', '.')) and not token.startswith('.ci/'):
        return False
    if token in GENERATED or '...' in token:
        return False
    if '..' in token.split('/'):
        return False
    if token.startswith(ROOTS):
        return True
    return '/' in token and token.endswith(CHECKED_SUFFIXES)


def system_header(name):
    """A header of an installed library (jni.h, zlib.h)."""
    for folder in ('/usr/include', '/usr/lib/jvm'):
        for _, _, files in os.walk(folder):
            if name in files:
                return True
    return False


class Index:
    def __init__(self, root):
        self.root = root
        self.paths, self.folders, self.texts = tree(root)
        self.basenames = {os.path.basename(p) for p in self.paths}
        self.declarers = {}
        self.libraries = library_folders(root)
        self.all_text = '\n'.join(self.texts.values())
        # Every Class::member the sources write.
        self.qualified = {(c, m.lstrip('~')) for c, m in re.findall(r'\b([A-Z]\w*)::(~?\w+)', self.all_text)}
        self.members = {}

    def has_path(self, token, document):
        # "Name.h/.cpp" names the pair; a program is named by its source.
        token = token.split('/.')[0] if '/.' in token else token
        for candidate in path_candidates(token, document, self.root, self.libraries):
            if candidate in self.paths or candidate in self.folders or candidate + '.cpp' in self.paths:
                return True
        return False

    def declaring(self, cls):
        if cls not in self.declarers:
            pattern = re.compile(r'\b(class|struct|enum class|enum|namespace)\s+(\w+\s+)?' + re.escape(cls) + r'\b')
            self.declarers[cls] = [p for p, t in self.texts.items() if cls in t and pattern.search(t)]
        return self.declarers[cls]

    def has_member(self, cls, member):
        key = (cls, member)
        if key not in self.members:
            word = re.compile(r'\b' + re.escape(member.lstrip('~')) + r'\b')
            # Whole names only: a prefix of a real member is no member.
            self.members[key] = (cls, member.lstrip('~')) in self.qualified or any(
                word.search(self.texts[p]) for p in self.declaring(cls))
        return self.members[key]


def check(root):
    index = Index(root)
    missing = []
    for document in documents(root):
        shown = os.path.relpath(document, root)
        with open(document, encoding='utf-8') as f:
            lines = f.read().split('\n')
        in_code = False
        for number, line in enumerate(lines, 1):
            if line.lstrip().startswith('```'):
                in_code = not in_code
                continue
            if in_code:
                continue
            tokens = TICKS.findall(line) + LINK.findall(line)
            for token in tokens:
                token = token.strip()
                for found in MEMBER.finditer(token):
                    cls, member = found.group(1), found.group(2)
                    # "Class::prefix..." names a family of members.
                    if token[found.end():].startswith(('...', '\u2026')):
                        if not any(c == cls and m.startswith(member) for c, m in index.qualified):
                            missing.append(f'{shown}:{number}: {cls}::{member}...')
                        continue
                    if not index.has_member(cls, member):
                        missing.append(f'{shown}:{number}: {cls}::{member}')
                bare = token.split('#')[0].split(':')[0] if token.count(':') == 1 else token.split('#')[0]
                # "Name.h/.cpp" names the pair by its header.
                bare = bare.split('/.')[0] if bare.endswith(('/.cpp', '/.h')) else bare
                if looks_like_path(bare) and not index.has_path(bare, document):
                    missing.append(f'{shown}:{number}: {bare}')
                elif '/' not in bare and bare.endswith(('.h', '.cpp')) and PATHLIKE.match(bare) and bare[0] != '.' \
                        and bare not in index.basenames and not system_header(bare):
                    missing.append(f'{shown}:{number}: {bare}')
    return missing


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    missing = check(root)
    for line in missing:
        print('not found: ' + line)
    print(f'doc_references: {len(missing)} names not found')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
