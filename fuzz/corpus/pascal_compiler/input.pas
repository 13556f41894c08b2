{$mode objfpc}{$H+}
program input;
var
  name: string;
  n, i, sum: integer;
begin
  readln(name);
  readln(n);
  sum := 0;
  for i := 1 to n do
    sum := sum + i;
  writeln('Hello ', name, ' ', sum);
end.
