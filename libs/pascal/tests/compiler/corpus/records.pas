{$mode objfpc}{$H+}
program records;
type
  TPoint = record
    x, y: integer;
  end;
  TBox = record
    a, b: TPoint;
    name: string;
  end;
  TPoints = array[0..4] of TPoint;
var
  p, q: TPoint;
  r: TBox;
  ps: TPoints;
  i, total: integer;

function makePoint(x, y: integer): TPoint;
begin
  result.x := x;
  result.y := y
end;

procedure move(var pt: TPoint; dx, dy: integer);
begin
  pt.x := pt.x + dx;
  pt.y := pt.y + dy
end;

function area(box: TBox): integer;
begin
  area := (box.b.x - box.a.x) * (box.b.y - box.a.y)
end;

procedure rename(box: TBox);
begin
  box.name := 'changed';
  box.a.x := 99
end;

function sumY(var list: TPoints): integer;
var
  k: integer;
begin
  result := 0;
  for k := 0 to 4 do
    result := result + list[k].y
end;

begin
  p := makePoint(2, 3);
  q := p;
  move(q, 10, 20);
  writeln(p.x, ' ', p.y, ' ', q.x, ' ', q.y);
  r.a := p;
  r.b := q;
  r.name := 'box';
  writeln(r.name, ' ', area(r));
  rename(r);
  writeln(r.name, ' ', r.a.x);
  for i := 0 to 4 do
    ps[i] := makePoint(i, i * i);
  writeln(sumY(ps));
  total := 0;
  for i := 0 to 4 do
    total := total + ps[i].x * ps[i].y;
  writeln(total);
  with r do
  begin
    name := name + '!';
    a.x := 0
  end;
  writeln(r.name, ' ', r.a.x, ' ', area(r));
end.
