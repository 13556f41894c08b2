#!/usr/bin/env python3
"""Lists, for each library of apps/space, an order of its areas (folders) with
few includes that run from a lower area back up to a higher one, and each
such include. Also checks that no library includes a header of a higher one.

The order of a library of up to 14 areas is the one with the fewest includes
back up (a search over the sets of areas). A larger library starts from a
greedy order and from 30 shuffled ones (fixed seed) and moves one area at a
time while that lowers the count: a good order, not proven the best.

    scripts/area_includes.py            the list as Markdown
    scripts/area_includes.py --count    only the numbers
"""
import collections
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
LIBS = ['apps/space/entity', 'apps/space/mod', 'apps/space/game', 'apps/space/session', 'apps/space/editor',
        'apps/space/java', 'apps/space/application']

# Why an area reaches up, by library and area.
REASONS = {
    ('apps/space/entity', 'entity'): 'an entity runs its modules, queues its events and registers with the sense manager; these are the parts an entity is made of',
    ('apps/space/entity', 'event'): "the framework events name the relay, remote and effect modules they carry, and event sources read their values through the store's accessors",
    ('apps/space/entity', 'modul'): 'a module sends events and reaches instance items',
    ('apps/space/entity', 'server'): 'the server core owns the entities, classes, event queue, effects, senses, public properties, the store and the game instance',
    ('apps/space/entity', 'store'): 'the accessors and the linker connect event sources',
    ('apps/space/game', 'action'): 'the sword controller drives the use-item module',
    ('apps/space/game', 'ai'): 'the AI catalogue builds the animation states and steering modules it combines',
    ('apps/space/game', 'client'): 'the client owns the HUD bridges',
    ('apps/space/game', 'content'): 'the voxel content defines the plants\' life cycles',
    ('apps/space/game', 'entity'): 'the game entity files its modules into its slots by kind, so it knows every slot\'s module type',
    ('apps/space/game', 'hud'): 'the HUD elements talk to their client bridges',
    ('apps/space/game', 'inventory'): "the inventories keep the HUD's inventory lists current and equip through the use-item module",
    ('apps/space/game', 'item'): 'an item page reads the inventory data',
    ('apps/space/game', 'itemclass'): 'the voxel tool classes read the content descriptions',
    ('apps/space/game', 'logic'): 'a modifier opens the HUD inventory and the status line reads the building tool',
    ('apps/space/game', 'mapclass'): 'the effect classes wire the monsters\' attack effects',
    ('apps/space/game', 'model'): 'the skeletal model drives the main animation state',
    ('apps/space/game', 'movement'): 'the movement module reads the keys, sensors, values and voxel meshes',
    ('apps/space/game', 'rules'): 'the rules tell the AI sensor about the player, read the game entity, its instance and its movement, and ask the server to resurrect',
    ('apps/space/game', 'server'): 'the server is the hub: it makes the client and builds the content, patterns and map classes',
    ('apps/space/game', 'voxeltool'): 'the tools write through the server',
    ('apps/space/session', 'mirror'): 'a mirrored entity asks its manager for models, the voxel world and physics',
    ('apps/space/session', 'player'): 'the local player owns its view, debug panel and graphic objects',
    ('apps/space/editor', 'graph'): 'a class graph opens the sub-editors of its nodes',
    ('apps/space/editor', 'view'): 'the editor window hosts the game controls',
    ('apps/space/application', '.'): 'the GUI and game layers open the menus and dialogs',
    ('apps/space/game', 'animation'): "the animation states are states of the AI's state machine",
    ('apps/space/game', 'key'): 'the random tests drive the world through the server',
    ('apps/space/game', 'plant'): "the plant cycles name the catalogue's plant blocks",
    ('apps/space/game', 'terminal'): "the command terminal lists its lines through the HUD's list model",
    ('apps/space/game', 'useitem'): 'the use-item module is an actuator',
    ('apps/space/session', 'debug'): 'the debug panel reads the local player',
    ('apps/space/session', 'graphic'): "a client graphic object is placed by the local player's view",
}


def scan():
    files = {}
    for lib in LIBS:
        for d, _, names in os.walk(os.path.join(ROOT, lib)):
            if '/tests' in d[len(ROOT):]:
                continue
            for f in names:
                if f.endswith(('.h', '.cpp')):
                    files[os.path.relpath(os.path.join(d, f), ROOT)] = lib
    return files


def area(path, lib):
    rest = path[len(lib) + 1:]
    return rest.split('/')[0] if '/' in rest else '.'


def back_count(order, w):
    pos = {n: i for i, n in enumerate(order)}
    return sum(n for (a, b), n in w.items() if pos[b] > pos[a])


def exact(nodes, w):
    """The order with the fewest back-up includes, by subset search (small libraries)."""
    index = {n: i for i, n in enumerate(nodes)}
    # cost[m][j]: includes from area j to the areas of set m, paid when j is placed
    # above them, i.e. j placed after all of m (lowest first).
    best = {0: (0, [])}
    full = (1 << len(nodes)) - 1
    for m in range(full + 1):
        if m not in best:
            continue
        cost, order = best[m]
        for n in nodes:
            bit = 1 << index[n]
            if m & bit:
                continue
            # n goes next (above everything in m): includes from areas in m to n run back up.
            add = sum(w.get((a, n), 0) for a in nodes if m & (1 << index[a]))
            cand = (cost + add, order + [n])
            if m | bit not in best or cand[0] < best[m | bit][0]:
                best[m | bit] = cand
    return best[full][1]


def improve(order, w):
    """Lowers the count of an order by moving one area at a time, from several starts."""
    if len(order) <= 14:
        return exact(sorted(order), w)
    import random
    rng = random.Random(1)
    best = list(order)
    starts = [list(order)] + [rng.sample(order, len(order)) for _ in range(30)]
    for start in starts:
        cur, cost = start, back_count(start, w)
        moved = True
        while moved:
            moved = False
            for n in list(cur):
                rest = [x for x in cur if x != n]
                for i in range(len(rest) + 1):
                    cand = rest[:i] + [n] + rest[i:]
                    c = back_count(cand, w)
                    if c < cost:
                        cur, cost, moved = cand, c, True
                        break
        if cost < back_count(best, w):
            best = cur
    return best


def main():
    files = scan()
    rank = {lib: i for i, lib in enumerate(LIBS)}
    weight = collections.Counter()
    sites = collections.defaultdict(list)
    upward = []
    for path, lib in sorted(files.items()):
        text = open(os.path.join(ROOT, path), encoding='utf-8', errors='replace').read()
        for m in re.finditer(r'#include\s+"([^"]+)"', text):
            inc = m.group(1)
            found = None
            for base in [os.path.dirname(path), lib] + LIBS:
                q = os.path.normpath(os.path.join(base, inc))
                if q in files:
                    found = q
                    break
            if not found:
                continue
            if rank[files[found]] > rank[lib]:
                upward.append((path, inc))
            if files[found] == lib:
                a, b = area(path, lib), area(found, lib)
                if a != b:
                    weight[(lib, a, b)] += 1
                    sites[(lib, a, b)].append((path, inc))
    out, total = [], 0
    for lib in LIBS:
        nodes = sorted({area(p, lib) for p, l in files.items() if l == lib})
        w = {(a, b): n for (l, a, b), n in weight.items() if l == lib}
        rest, low, high = set(nodes), [], []

        def incoming(n):
            return sum(w.get((a, n), 0) for a in rest if a != n)

        def outgoing(n):
            return sum(w.get((n, b), 0) for b in rest if b != n)
        while rest:
            moved = True
            while moved:
                moved = False
                for n in sorted(rest):
                    if outgoing(n) == 0:
                        low.append(n); rest.discard(n); moved = True
                for n in sorted(rest):
                    if incoming(n) == 0:
                        high.insert(0, n); rest.discard(n); moved = True
            if rest:
                n = max(sorted(rest), key=lambda n: incoming(n) - outgoing(n))
                low.append(n); rest.discard(n)
        order = improve(low + high, w)
        pos = {n: i for i, n in enumerate(order)}
        back = sorted((a, b) for (a, b) in w if pos[b] > pos[a])
        count = sum(w[e] for e in back)
        total += count
        out.append('### `%s` (%d back up)' % (lib, count))
        out.append('')
        out.append('Order, lowest first: ' + ', '.join('`%s`' % n for n in order) + '.')
        out.append('')
        by_source = collections.defaultdict(list)
        for a, b in back:
            by_source[a].extend(sites[(lib, a, b)])
        for a in sorted(by_source):
            reason = REASONS.get((lib, a), 'not yet looked at')
            out.append('- `%s`: %s.' % (a, reason))
            for path, inc in by_source[a]:
                out.append('  - `%s` includes `%s`' % (path[len(lib) + 1:], inc))
        out.append('')
    if '--count' in sys.argv:
        print('includes of a higher library: %d; back up inside a library: %d' % (len(upward), total))
    else:
        print('Includes of a higher library: %d. Includes back up inside a library: %d.' % (len(upward), total))
        print()
        print('\n'.join(out).rstrip())
    return 1 if upward else 0


if __name__ == '__main__':
    sys.exit(main())
