{$mode objfpc}{$H+}
program arithmetic;
const
  big = 100000;
  mask = $FF;
var
  a, b, c: integer;
  w: word;
  s: smallint;
  x: byte;
begin
  a := 17;
  b := 5;
  writeln(a + b, ' ', a - b, ' ', a * b, ' ', a div b, ' ', a mod b);
  writeln(-a div b, ' ', -a mod b, ' ', -(a + b) * 2);
  writeln(a shl 3, ' ', a shr 2, ' ', a and mask, ' ', a or 64, ' ', a xor b);
  c := big * 3 + mask;
  writeln(c);
  c := 2 + 3 * 4 - 10 div 3;
  writeln(c);
  w := 30000;
  a := w;
  writeln(a);
  s := -1234;
  writeln(s, ' ', s * 2);
  x := 250;
  writeln(x + 10);
  a := 1;
  for b := 1 to 20 do
    a := a * 2;
  writeln(a);
end.
