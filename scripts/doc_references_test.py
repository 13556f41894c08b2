#!/usr/bin/env python3
"""Checks scripts/doc_references.py on a small tree: what it must find and
what it must pass.

    scripts/doc_references_test.py
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

SOURCE = '''\
class CFoo {
public:
    void bar();
    void barWithMore();
};
void CFoo::barWithMore() {}
'''

README = '''\
# The tree

- `CFoo::bar` and `CFoo::barWithMore` exist, and the family `CFoo::barWith...`.
- `CFoo::ba` is a prefix of a member, not a member.
- `CFoo::bazz...` names no family.
- `libs/base/Foo.h` exists; `libs/base/Gone.h` does not.
'''


def main():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'libs/base'))
        with open(os.path.join(root, 'libs/base/Foo.h'), 'w') as f:
            f.write(SOURCE)
        with open(os.path.join(root, 'README.md'), 'w') as f:
            f.write(README)
        run = subprocess.run([sys.executable, os.path.join(HERE, 'doc_references.py'), root],
                             capture_output=True, text=True)
    found = sorted(l for l in run.stdout.splitlines() if l.startswith('not found: '))
    expected = ['not found: README.md:4: CFoo::ba', 'not found: README.md:5: CFoo::bazz...',
                'not found: README.md:6: libs/base/Gone.h']
    if run.returncode != 1 or found != expected:
        print('expected (exit 1):\n  ' + '\n  '.join(expected))
        print('got (exit %d):\n  ' % run.returncode + '\n  '.join(found))
        return 1
    print('doc_references_test: passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
