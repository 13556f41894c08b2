{$mode objfpc}{$H+}
program enums;
type
  TColor = (red, green, blue);
  TNumber = integer;
var
  c: TColor;
  n: TNumber;
begin
  c := green;
  if c = green then
    writeln('green');
  if c <> blue then
    writeln('not blue');
  c := blue;
  if c = blue then
    writeln('blue');
  n := 41;
  n := n + 1;
  writeln(n);
end.
