{$mode objfpc}{$H+}
program loops;
var
  i, j, n: integer;
  b: byte;
begin
  n := 0;
  for i := 1 to 10 do
    for j := i downto 1 do
      n := n + j;
  writeln(n);
  n := 0;
  for i := 1 to 5 do
  begin
    for j := 1 to 100 do
    begin
      if j > i then
        break;
      n := n + 1;
    end;
  end;
  writeln(n);
  i := 0;
  n := 0;
  while i < 20 do
  begin
    i := i + 1;
    if i mod 3 = 0 then
      continue;
    n := n + i;
  end;
  writeln(n);
  i := 100;
  repeat
    i := i - 7;
  until i < 0;
  writeln(i);
  n := 0;
  for b := 0 to 255 do
    n := n + 1;
  writeln(n);
  n := 0;
  for i := 5 to 1 do
    n := n + 1;
  writeln(n);
end.
