#!/usr/bin/env python3
"""Writes package files (.qpk) straight from the package byte table, with no
help from the C++ code, for the reader's tests.

Header (24 bytes, little-endian): magic 0xA046B476, major 1 (u16), minor 0
(u16), reserved u32 0, file count u32, directory count u32, reserved u32 0.
Record (168 bytes): type i32 (1 file, 2 directory, 3 removed file, 4 removed
directory), reserved i32 0, data size i64, file size / directory id i64,
parent id i64 (-1 at the top), child count i64, name: 64 UTF-16LE code units,
zero-terminated, zero-filled. A file record (type 1 or 3) is followed by its
data bytes.

Usage: make_package.py <output folder>
Writes good.qpk with good.manifest (one line per served file: path, size and
seed; byte i of the file is (seed + 7 * i) % 256), dupid.qpk, odd.qpk (records
a reader keeps although they are unusual: parent ids that name no directory,
names with a colon), and the damaged packages bad_*.qpk, each of which a
reader must refuse.
"""
import os
import struct
import sys

MAGIC = 0xA046B476


def header(files, dirs):
    return struct.pack('<IHHIIII', MAGIC, 1, 0, 0, files, dirs, 0)


def name_field(name, terminate=True):
    units = name.encode('utf-16-le')
    assert len(units) % 2 == 0
    if terminate:
        assert len(units) // 2 <= 63, name
    field = units + b'\0' * (128 - len(units))
    return field[:128]


def record(rtype, data_size, size_or_id, parent, children, name, terminate=True):
    return struct.pack('<iiqqqq', rtype, 0, data_size, size_or_id, parent, children) + name_field(name, terminate)


def content(seed, size):
    return bytes((seed + 7 * i) % 256 for i in range(size))


class Package:
    def __init__(self):
        self.body = b''
        self.files = 0
        self.dirs = 0

    def directory(self, ident, parent, name, children=0, rtype=2):
        self.body += record(rtype, 0, ident, parent, children, name)
        self.dirs += 1

    def file(self, parent, name, data, rtype=1, size=None, data_size=None):
        ds = len(data) if data_size is None else data_size
        self.body += record(rtype, ds, ds if size is None else size, parent, 0, name) + data
        self.files += 1

    def raw(self, files, dirs, body):
        self.files += files
        self.dirs += dirs
        self.body += body

    def bytes(self, files=None, dirs=None):
        return header(self.files if files is None else files, self.dirs if dirs is None else dirs) + self.body


def write(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    os.makedirs(out, exist_ok=True)
    manifest = []

    p = Package()
    long_name = 'n' * 59 + '.bin'  # 63 code units, the longest that fits
    served = [
        # (parent id, name, path, seed, size)
    ]
    # Directories are given ids with high bits set to catch 64-bit handling.
    TEX, STONE, DEEP, D2, D3, EMPTY = 0x0000123400005678, 0x7FFF0000FFFF0001, 7, 0x100000000, 3, 99
    p.directory(TEX, -1, 'textures', 1)
    p.directory(STONE, TEX, 'stone', 2)
    p.file(STONE, 'granite.png', content(11, 300))
    manifest.append(('textures/stone/granite.png', 300, 11))
    p.file(STONE, 'marble.png', content(12, 0))
    manifest.append(('textures/stone/marble.png', 0, 12))
    # A removed file with data, then the file that replaced it.
    p.file(-1, 'readme.txt', content(200, 50), rtype=3)
    p.file(-1, 'readme.txt', content(13, 17))
    manifest.append(('readme.txt', 17, 13))
    p.directory(DEEP, -1, 'deep', 1)
    p.directory(D2, DEEP, 'er', 1)
    p.directory(D3, D2, 'still', 1)
    p.file(D3, long_name, content(14, 70000))
    manifest.append(('deep/er/still/' + long_name, 70000, 14))
    p.directory(12345, -1, 'gone', 0, rtype=4)  # removed directory
    p.directory(EMPTY, -1, 'empty', 0)
    p.file(-1, 'K\u00e4se \u20ac.txt', content(15, 5))
    manifest.append(('K\u00e4se \u20ac.txt', 5, 15))
    p.file(TEX, 'maps.qel3dmap', content(16, 9))
    manifest.append(('textures/maps.qel3dmap', 9, 16))
    write(out, 'good.qpk', p.bytes())
    with open(os.path.join(out, 'good.manifest'), 'w', encoding='utf-8') as f:
        for path, size, seed in manifest:
            f.write('%s\t%d\t%d\n' % (path, size, seed))

    # Two directories with the same id: children belong to the first.
    p = Package()
    p.directory(5, -1, 'first', 1)
    p.directory(5, -1, 'second', 0)
    p.file(5, 'child.txt', content(1, 3))
    write(out, 'dupid.qpk', p.bytes())

    # Unusual records that are kept: entries whose parent id names no
    # directory (a removed one, or none at all) stand at the top level; names
    # may hold a colon.
    p = Package()
    p.directory(1, -1, 'real', 1)
    p.file(1, 'in.txt', content(21, 6))
    p.file(424242, 'orphan.txt', content(22, 7))
    p.directory(12345, -1, 'removed', 1, rtype=4)
    p.directory(2, 12345, 'lost', 1)
    p.file(2, 'child.txt', content(23, 8))
    p.file(-1, 'C:evil.txt', content(24, 9))
    p.directory(3, -1, 'x:y', 1)
    p.file(3, 'z.txt', content(25, 10))
    write(out, 'odd.qpk', p.bytes())

    # --- packages a reader must refuse
    p = Package()  # a cycle of parents
    p.directory(1, 2, 'a', 1)
    p.directory(2, 1, 'b', 1)
    p.file(1, 'x.txt', content(1, 4))
    write(out, 'bad_cycle.qpk', p.bytes())

    p = Package()  # a directory that is its own parent
    p.directory(3, 3, 'self', 1)
    p.file(3, 'x.txt', content(1, 4))
    write(out, 'bad_selfparent.qpk', p.bytes())

    p = Package()  # data size past the end of the file
    p.file(-1, 'big.bin', content(1, 10), data_size=1 << 40)
    write(out, 'bad_datasize.qpk', p.bytes())

    p = Package()  # negative data size
    p.file(-1, 'neg.bin', b'', data_size=-168, size=-168)
    write(out, 'bad_negsize.qpk', p.bytes())

    p = Package()  # counts far beyond the records present
    p.file(-1, 'one.txt', content(1, 4))
    write(out, 'bad_count.qpk', p.bytes(files=0xFFFFFFFF, dirs=0xFFFFFFFF))

    p = Package()  # a directory called ".." with a file below it
    p.directory(8, -1, '..', 1)
    p.file(8, 'passwd', content(1, 4))
    write(out, 'bad_dotdot.qpk', p.bytes())

    p = Package()  # a name with a separator
    p.file(-1, '../escape.txt', content(1, 4))
    write(out, 'bad_slashname.qpk', p.bytes())

    p = Package()  # an unknown record type
    p.raw(1, 0, record(7, 0, 0, -1, 0, 'what'))
    write(out, 'bad_type.qpk', p.bytes())

    p = Package()  # a name field without terminator
    p.raw(1, 0, record(1, 0, 0, -1, 0, 'z' * 64, terminate=False))
    write(out, 'bad_noterm.qpk', p.bytes())

    p = Package()  # the last record cut short
    p.file(-1, 'cut.txt', content(1, 4))
    write(out, 'bad_truncated.qpk', p.bytes(files=2) + record(1, 0, 0, -1, 0, 'half')[:100])

    p = Package()  # another magic
    p.file(-1, 'x.txt', content(1, 4))
    data = bytearray(p.bytes())
    data[0:4] = b'PK\x03\x04'
    write(out, 'bad_magic.qpk', bytes(data))

    p = Package()  # file size differing from the data size
    p.file(-1, 'liar.bin', content(1, 4), size=4000)
    write(out, 'bad_filesize.qpk', p.bytes())

    write(out, 'bad_short.qpk', header(0, 0)[:10])


if __name__ == '__main__':
    main()
