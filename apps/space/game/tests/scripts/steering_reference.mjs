// Writes ../data/steering_reference.txt: 200 random cases of seek, flee,
// separation, alignment and cohesion with the forces the npm package
// "yuka" computes for them, as plain numbers, one case a line. It runs by
// hand only (node and the package are no build or test dependency):
//
//   mkdir /tmp/ref && cd /tmp/ref && npm install yuka
//   node <source>/apps/space/game/tests/scripts/steering_reference.mjs /tmp/ref
//
// The first line names the package version. Every input is rounded to a
// 32-bit float before the package sees it and written with nine
// significant digits, so the reader gets the very same values. Lines:
//
//   seek        position velocity target speed             force
//   flee        position velocity target speed distance    force
//   separation  radius count position {mate}               force
//   alignment   radius count position heading {mate heading} force
//   cohesion    radius count position velocity speed {mate} force
//
// Vectors are three numbers; "count" mates follow. The cohesion force is
// the package's, which normalises it.
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const where = process.argv[2] || '.';
const require = createRequire(path.join(path.resolve(where), 'index.js'));
const yuka = require('yuka');
const version = require('yuka/package.json').version;

// A small seeded generator, so the file can be made again.
let seed = 20261220;
function random() {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
}
const f = Math.fround;
const between = (a, b) => f(a + (b - a) * random());
const vector = (r) => new yuka.Vector3(between(-r, r), between(-r, r), between(-r, r));
const text = (v) => `${v.x.toPrecision(9)} ${v.y.toPrecision(9)} ${v.z.toPrecision(9)}`;
const num = (x) => x.toPrecision(9);

// A unit heading as the package turns an entity's forward axis, not too
// steep (a look along the up axis has no defined roll).
function heading(entity) {
    const h = new yuka.Vector3(between(-1, 1), between(-0.6, 0.6), between(-1, 1));
    if (h.length() < 0.2) h.set(0.3, 0.1, 0.8);
    h.normalize();
    entity.lookAt(entity.position.clone().add(h));
    const d = entity.getDirection(new yuka.Vector3());
    return new yuka.Vector3(f(d.x), f(d.y), f(d.z));
}

function vehicleAt(position) {
    const v = new yuka.Vehicle();
    v.position.set(f(position.x), f(position.y), f(position.z));
    return v;
}

const lines = [`# yuka ${version}`];
const kinds = ['seek', 'flee', 'separation', 'alignment', 'cohesion'];
for (let i = 0; i < 200; i++) {
    const kind = kinds[i % kinds.length];
    const force = new yuka.Vector3();
    if (kind === 'seek' || kind === 'flee') {
        const v = vehicleAt(vector(20));
        v.velocity.copy(vector(5));
        v.maxSpeed = between(0.5, 8);
        const target = vector(20);
        if (kind === 'seek') {
            new yuka.SeekBehavior(target).calculate(v, force);
            lines.push(`seek ${text(v.position)} ${text(v.velocity)} ${text(target)} ${num(v.maxSpeed)} ${text(force)}`);
        } else {
            // About a quarter of the targets lie beyond the distance.
            const distance = f(v.position.distanceTo(target) * between(0.75, 2.5));
            new yuka.FleeBehavior(target, distance).calculate(v, force);
            lines.push(`flee ${text(v.position)} ${text(v.velocity)} ${text(target)} ${num(v.maxSpeed)} ` +
                       `${num(distance)} ${text(force)}`);
        }
        continue;
    }
    // A flock: the entity and up to eight mates, some out of reach; the
    // package's entity manager picks the neighbours within the radius.
    const manager = new yuka.EntityManager();
    const self = vehicleAt(vector(3));
    self.updateNeighborhood = true;
    self.neighborhoodRadius = between(2, 5);
    manager.add(self);
    const mates = [];
    const count = 1 + Math.floor(random() * 8);
    for (let m = 0; m < count; m++) {
        const mate = vehicleAt(self.position.clone().add(vector(3.5)));
        manager.add(mate);
        mates.push(mate);
    }
    manager.updateNeighborhood(self);
    let line = `${kind} ${num(self.neighborhoodRadius)} ${count} ${text(self.position)}`;
    if (kind === 'separation') {
        new yuka.SeparationBehavior().calculate(self, force);
        for (const mate of mates) line += ` ${text(mate.position)}`;
    } else if (kind === 'alignment') {
        const own = heading(self);
        const headings = mates.map((mate) => heading(mate));
        // The package reads the headings from the rotations set by lookAt.
        new yuka.AlignmentBehavior().calculate(self, force);
        line += ` ${text(own)}`;
        mates.forEach((mate, m) => { line += ` ${text(mate.position)} ${text(headings[m])}`; });
    } else {
        self.velocity.copy(vector(3));
        self.maxSpeed = between(0.5, 6);
        new yuka.CohesionBehavior().calculate(self, force);
        line += ` ${text(self.velocity)} ${num(self.maxSpeed)}`;
        for (const mate of mates) line += ` ${text(mate.position)}`;
    }
    lines.push(`${line} ${text(force)}`);
}

const here = path.dirname(fileURLToPath(import.meta.url));
writeFileSync(path.join(here, '..', 'data', 'steering_reference.txt'), lines.join('\n') + '\n');
