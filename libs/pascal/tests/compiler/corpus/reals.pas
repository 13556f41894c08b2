{$mode objfpc}{$H+}
program reals;
const
  rate = 0.25;
var
  d, e: double;
  f: single;
  i: integer;
begin
  d := 1 + 2.5;
  writeln(d);
  d := 7 / 2;
  writeln(d);
  e := d * 3 - 0.5;
  writeln(e);
  f := 10;
  f := f / 4;
  writeln(f);
  i := 3;
  d := i * rate + i / 8;
  writeln(d);
  d := -d;
  writeln(d);
  if d < -1 then
    writeln('negative')
  else
    writeln('other');
  d := 0;
  for i := 1 to 10 do
    d := d + 1 / i;
  writeln(d);
end.
